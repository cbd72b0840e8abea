#pragma once

#include "app/MhtArchive.h"

#include <QTextBrowser>
#include <QUrl>
#include <functional>
#include <optional>

// The help address: "file:///" + folder + "/" + file name, every backslash
// made a forward slash; a folder given with a leading slash does not double it.
QString HelpAddress(const QString& programFolder, const QString& fileName);

// Shows every picture of a help page at `width` pixels at most (its own
// width when smaller), each a link "quorvel-picture:<src>" to the full
// image. `naturalWidth` gives a picture's own width, or 0 when unknown (then
// the picture is left as written).
QString FitHelpPictures(const QString& html, int width,
                        const std::function<int(const QString& source)>& naturalWidth);

// The third view: the help document, a single-file web archive, shown in a
// text browser. Web links open in the system's browser.
class CHelpView : public QTextBrowser
{
    Q_OBJECT
public:
    CHelpView(QString helpAddress, QWidget* parent = nullptr);

    QString HelpAddressText() const { return m_address; }
    // Navigates to the help document.
    void InitialUpdate();
    // Navigates to the help document the first time the view is shown, and
    // back to it when the current address is a web page.
    void OnShow();

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void showEvent(QShowEvent* event) override;
    // A picture link opens the full image in a window of its own
    // ("HelpPicture"); every other address navigates as usual.
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    bool LoadArchive();
    const MhtResource* Picture(const QString& source) const;
    void ShowPicture(const QString& source);

    QString m_address;
    QString m_archivePath;
    std::optional<MhtArchive> m_archive;
    QString m_archiveError; // why the archive could not be read, or empty
};
