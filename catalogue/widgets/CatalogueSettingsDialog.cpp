/*
 * Dialog for choosing where the catalogue lives. The constructor parses the incoming setting and
 * fills either the local file label or the server fields. It connects both choice buttons and the
 * host and database edits to UpdateState, which enables the fields and the OK and Test buttons
 * according to Complete(). TestConnection opens the catalogue on a QThread and hands the result
 * back through a shared Outcome that a finished handler reads on the dialog's thread. OnTested
 * records which setting connected. TryAccept accepts a local choice, or a shared one equal to the
 * last setting that connected. Otherwise it tests first, and OnTested accepts only if that test
 * connects and the fields did not change meanwhile.
 */
#include "catalogue/widgets/CatalogueSettingsDialog.h"

#include "catalogue/Catalogue.h"
#include "qtcommon/QtText.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <utility>

CatalogueSettingsDialog::CatalogueSettingsDialog(const QString& setting, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QText(TextId::CatSettingsTitle));
    // A setting that does not parse is treated as a local choice.
    const std::optional<CatalogueLocation> current = ParseCatalogueLocation(setting.toStdString());
    const bool shared = current && current->engine == CatalogueLocation::Engine::Postgresql;
    // A shared choice keeps no file of its own; "This computer" then means the default.
    m_localPath = QString::fromStdString(current && !shared
                                             ? current->sqlitePath
                                             : ParseCatalogueLocation(std::string())->sqlitePath);

    m_local = new QRadioButton(QText(TextId::CatSettingsLocal), this);
    auto* file = new QLabel(QTextArgs(TextId::CatSettingsLocalFile, {m_localPath}), this);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    file->setWordWrap(true);
    m_shared = new QRadioButton(QText(TextId::CatSettingsShared), this);
    m_host = new QLineEdit(this);
    m_port = new QSpinBox(this);
    // A port of 1–65535 is accepted. The default of 5432 is PostgreSQL's usual port and is
    // replaced when the setting names one.
    m_port->setRange(1, 65535);
    m_port->setValue(5432);
    m_database = new QLineEdit(this);
    m_user = new QLineEdit(this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    auto* note = new QLabel(QText(TextId::CatSettingsPasswordNote), this);
    note->setWordWrap(true);
    m_test = new QPushButton(QText(TextId::CatSettingsTest), this);
    m_answer = new QLabel(this);
    m_answer->setWordWrap(true);
    m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (shared) {
        m_shared->setChecked(true);
        m_host->setText(QString::fromStdString(current->host));
        m_port->setValue(current->port);
        m_database->setText(QString::fromStdString(current->database));
        m_user->setText(QString::fromStdString(current->user));
        m_password->setText(QString::fromStdString(current->password));
        // Options have no field; they are held here so Setting() writes them back unchanged.
        m_options = QString::fromStdString(current->options);
    } else {
        m_local->setChecked(true);
    }

    auto* server = new QFormLayout;
    // The left margin of 24 places the server fields under their radio button.
    server->setContentsMargins(24, 0, 0, 0);
    server->addRow(QText(TextId::CatSettingsHost), m_host);
    server->addRow(QText(TextId::CatSettingsPort), m_port);
    server->addRow(QText(TextId::CatSettingsDatabase), m_database);
    server->addRow(QText(TextId::CatSettingsUser), m_user);
    server->addRow(QText(TextId::CatSettingsPassword), m_password);
    server->addRow(QString(), note);
    auto* fileRow = new QVBoxLayout;
    fileRow->setContentsMargins(24, 0, 0, 0);
    fileRow->addWidget(file);

    auto* buttons = new QDialogButtonBox(this);
    // OK is an AcceptRole button, so it reaches TryAccept through the box's accepted signal and
    // never calls accept() directly.
    m_ok = buttons->addButton(QText(TextId::CatSettingsOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(QText(TextId::CatCancel), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(m_test);
    testRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_local);
    layout->addLayout(fileRow);
    layout->addSpacing(8);
    layout->addWidget(m_shared);
    layout->addLayout(server);
    layout->addLayout(testRow);
    layout->addWidget(m_answer);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(480);

    connect(buttons, &QDialogButtonBox::accepted, this, &CatalogueSettingsDialog::TryAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_test, &QPushButton::clicked, this, &CatalogueSettingsDialog::TestConnection);
    // toggled fires on both buttons when the choice changes, so UpdateState runs for either one.
    for (QRadioButton* choice : {m_local, m_shared}) {
        connect(choice, &QRadioButton::toggled, this, &CatalogueSettingsDialog::UpdateState);
    }
    // Only host and database decide Complete(), so only their edits re-check it.
    for (QLineEdit* edit : {m_host, m_database}) {
        connect(edit, &QLineEdit::textChanged, this, &CatalogueSettingsDialog::UpdateState);
    }
    UpdateState();
}

// The test's thread ends on its own: it holds nothing of the dialog's.
CatalogueSettingsDialog::~CatalogueSettingsDialog() = default;

bool CatalogueSettingsDialog::Complete() const
{
    return m_local->isChecked() ||
           (!m_host->text().trimmed().isEmpty() && !m_database->text().trimmed().isEmpty());
}

QString CatalogueSettingsDialog::Setting() const
{
    CatalogueLocation location;
    if (m_local->isChecked()) {
        // A local choice carries only the path; every other field of the location keeps its
        // default.
        location.sqlitePath = m_localPath.toStdString();
    } else {
        location.engine = CatalogueLocation::Engine::Postgresql;
        // Host, database and user are trimmed; the password is kept exactly as typed.
        location.host = m_host->text().trimmed().toStdString();
        location.port = m_port->value();
        location.database = m_database->text().trimmed().toStdString();
        location.user = m_user->text().trimmed().toStdString();
        location.password = m_password->text().toStdString();
        location.options = m_options.toStdString();
    }
    return QString::fromStdString(CatalogueSettingOf(location));
}

void CatalogueSettingsDialog::UpdateState()
{
    const bool shared = m_shared->isChecked();
    for (QWidget* field :
         std::initializer_list<QWidget*>{m_host, m_port, m_database, m_user, m_password}) {
        field->setEnabled(shared);
    }
    m_ok->setEnabled(Complete());
    // Test stays disabled while a test runs, so at most one test thread is started from this
    // dialog at a time.
    m_test->setEnabled(Complete() && !m_testing);
    // The "incomplete" notice is cleared only while it is the text shown, so a test's answer
    // survives later edits.
    if (!Complete()) {
        m_answer->setText(QText(TextId::CatSettingsIncomplete));
    } else if (!m_testing && m_answer->text() == QText(TextId::CatSettingsIncomplete)) {
        m_answer->clear();
    }
}

void CatalogueSettingsDialog::TestConnection()
{
    if (!Complete() || m_testing) {
        return;
    }
    // Set before UpdateState so that the Test button is disabled right away.
    m_testing = true;
    m_answer->setText(QText(TextId::CatSettingsTesting));
    UpdateState();
    struct Outcome
    {
        bool connected = false;
        QString version;
        int records = -1;
        QString error;
    };
    // The outcome is shared by the thread's lambda and the finished handler, and it lives until
    // the last of them lets it go.
    auto outcome = std::make_shared<Outcome>();
    // The setting is captured now, so OnTested compares against what was actually tested even if
    // the fields change during the test.
    const QString tested = Setting();
    const QString password = m_shared->isChecked() ? m_password->text() : QString();
    QThread* thread = QThread::create([setting = tested.toStdString(), password, outcome] {
        std::string error;
        const std::unique_ptr<Catalogue> catalogue = Catalogue::Open(setting, &error);
        if (!catalogue) {
            // A driver or a refused setting may repeat what it was given.
            QString said = QString::fromStdString(error).replace(
                QString::fromStdString(setting),
                QString::fromStdString(MaskedCatalogueSetting(setting)));
            // Both the plain and the percent-encoded form are masked, since an error may repeat
            // either. An empty password is skipped.
            if (!password.isEmpty()) {
                said.replace(password, QStringLiteral("***"));
                said.replace(QString::fromLatin1(QUrl::toPercentEncoding(password)),
                             QStringLiteral("***"));
            }
            outcome->error = said;
            return;
        }
        outcome->connected = true;
        outcome->version = QString::fromStdString(catalogue->ServerVersion());
        outcome->records = catalogue->RecordCount();
    });
    thread->setObjectName(QStringLiteral("library connection test"));
    // Queued to this dialog, and dropped with it when it closed meanwhile.
    connect(thread, &QThread::finished, this, [this, tested, outcome] {
        OnTested(tested, outcome->connected,
                 outcome->connected
                     ? QTextArgs(TextId::CatSettingsConnected,
                                 {outcome->version, QString::number(outcome->records)})
                     : QTextArgs(TextId::CatSettingsFailed, {outcome->error}));
    });
    // The thread deletes itself once it has finished; the dialog keeps no pointer to it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void CatalogueSettingsDialog::TryAccept()
{
    if (!Complete()) {
        return;
    }
    // A shared setting that already connected with exactly these fields is accepted without
    // another test.
    if (m_local->isChecked() || m_connected == Setting()) {
        accept();
        return;
    }
    m_acceptWhenTested = true;
    TestConnection();
}

void CatalogueSettingsDialog::OnTested(const QString& setting, bool connected, const QString& text)
{
    m_testing = false;
    // A failed test clears m_connected, so the next OK tests again.
    m_connected = connected ? setting : QString();
    // The flag is read and cleared at once, so a later Test click does not accept.
    const bool accepting = std::exchange(m_acceptWhenTested, false);
    // If the fields changed during the test, the dialog does not accept and shows the result
    // instead.
    if (accepting && connected && setting == Setting()) {
        accept();
        emit Tested(connected, text);
        return;
    }
    // When OK asked for this test and it failed, the message says the old catalogue is kept.
    const QString shown =
        accepting && !connected ? QTextArgs(TextId::CatSettingsKeptOld, {text}) : text;
    // A server's message comes in lines indented for a terminal.
    m_answer->setText(shown.simplified());
    m_answer->setStyleSheet(connected ? QString() : QStringLiteral("color: #a00000;"));
    UpdateState();
    // The dialog only grows to fit a longer answer; it never shrinks here.
    if (const QSize wanted = sizeHint(); wanted.height() > height()) {
        resize(width(), wanted.height());
    }
    emit Tested(connected, text);
}
