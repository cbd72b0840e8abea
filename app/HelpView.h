#pragma once

#include "app/MhtArchive.h"

#include <QTextBrowser>
#include <QUrl>
#include <optional>

// The help address: "file:///" + folder + "/" + file name, every backslash
// made a forward slash; a folder given with a leading slash does not double it.
QString HelpAddress(const QString& programFolder, const QString& fileName);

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
    // Returns to the help document when the current address is a web page.
    void OnShow();

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool LoadArchive();

    QString m_address;
    QString m_archivePath;
    std::optional<MhtArchive> m_archive;
};
