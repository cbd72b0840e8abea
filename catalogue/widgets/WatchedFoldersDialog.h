#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

// The folders the library searches for records, with one to be removed at a
// time. It only asks: the caller forgets the folder (RemoveRequested) and
// gives the dialog the new list (SetFolders). GUI thread only.
class WatchedFoldersDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WatchedFoldersDialog(const QStringList& folders, QWidget* parent = nullptr);

    void SetFolders(const QStringList& folders);
    QListWidget* List() const { return m_list; }
    QPushButton* RemoveButton() const { return m_remove; }

signals:
    void RemoveRequested(const QString& folder);

private:
    QListWidget* m_list = nullptr;
    QPushButton* m_remove = nullptr;
};
