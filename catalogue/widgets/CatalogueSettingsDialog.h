#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Where the record library lives: "This computer" (the SQLite file, its path
// shown) or "Shared (PostgreSQL)" with the server's host, port, database, user
// and password. "Test Connection" opens the catalogue on a thread of its own
// and shows the server's answer or the error, the password masked; the dialog
// stays responsive meanwhile. OK accepts a shared choice only once a test of
// exactly those fields connected (it runs one when needed); a failing one is
// refused with the reason and the dialog stays open, so the caller keeps the
// working catalogue. It only chooses: the caller stores Setting() and reopens
// the catalogue. GUI thread only.
class CatalogueSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // `setting` as the settings file holds it (empty: the default file).
    explicit CatalogueSettingsDialog(const QString& setting, QWidget* parent = nullptr);
    ~CatalogueSettingsDialog() override;

    // The setting the fields describe; see CatalogueSettingOf.
    QString Setting() const;
    // False while the shared choice lacks a host or a database.
    bool Complete() const;
    void TestConnection();
    // What OK does: accepts, or tests first and accepts only when it connects.
    void TryAccept();
    bool Testing() const { return m_testing; }
    QLabel* Answer() const { return m_answer; }

signals:
    // The test ended; `text` is what the dialog shows.
    void Tested(bool connected, const QString& text);

private:
    void UpdateState();
    void OnTested(const QString& setting, bool connected, const QString& text);

    QString m_localPath;
    QRadioButton* m_local = nullptr;
    QRadioButton* m_shared = nullptr;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_answer = nullptr;
    QString m_options; // the URL's query items, kept as they were
    bool m_testing = false;
    QString m_connected;             // the last setting a test connected to
    bool m_acceptWhenTested = false; // OK was pressed during or for a test
};
