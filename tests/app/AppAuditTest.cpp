// The program's actions in the audit trail, its Audit Trail page and the
// signatures the caption shows, against simulated instruments.
#include "app/AppAudit.h"

#include "app/AuditTrailPage.h"
#include "app/DeviceBridge.h"
#include "app/MainFrame.h"
#include "audit/RecordSignatures.h"
#include "catalogue/CatalogueSetting.h"
#include "qtcommon/NativePath.h"
#include "tests/app/AppFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTableWidget>

namespace {

using AuditTest = AppFixture;

// The entries after the first `skip`, once the queued ones have arrived.
std::vector<AuditEntry> EntriesAfter(CLQ310App& a, std::size_t skip, std::size_t wanted)
{
    // Polls with the event loop pumped on every pass, because the entries are queued and only land
    // once their events are processed; it gives up after 10 seconds, so a caller can get fewer
    // than wanted and must check the result.
    QElapsedTimer clock;
    clock.start();
    std::vector<AuditEntry> all;
    do {
        QCoreApplication::processEvents();
        all = a.Audit()->Trail()->List();
    } while (all.size() < skip + wanted && clock.elapsed() < 10000);
    // min keeps the start iterator inside the vector when the trail holds fewer than skip entries,
    // so the result is then empty rather than out of range.
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(skip, all.size())), all.end()};
}

std::vector<std::string> Actions(const std::vector<AuditEntry>& entries)
{
    std::vector<std::string> out;
    for (const AuditEntry& e : entries) {
        // Each entry becomes its action name, with ":" and the outcome name appended unless the
        // outcome is Done, so a completed connect reads "connect" and any other outcome shows up
        // in the comparison.
        out.push_back(std::string(AuditActionName(e.action)) +
                      (e.outcome == AuditOutcome::Done
                           ? ""
                           : ":" + std::string(AuditOutcomeName(e.outcome))));
    }
    return out;
}

TEST_F(AuditTest, DeviceCommandsAreEnteredWithTheirValuesAndReasons)
{
    CLQ310App& a = StartApp({QStringLiteral("LQ310")});
    const std::size_t before = a.Audit()->Trail()->List().size();
    // The editor always changes Interval: 7 becomes 8 and anything else becomes 7, so the
    // set-parameters entry must hold differing old and new values.
    a.Bridge()->SetParamEditor([](const TestParam& block, int) -> std::optional<TestParam> {
        TestParam edited = block;
        edited.Interval = static_cast<std::uint8_t>(block.Interval == 7 ? 8 : 7);
        return edited;
    });
    prompts->newRun = NewRunChoice::StartAnyway;
    // The reason holds quotes, a newline and non-ASCII text, so the check below shows it is stored
    // verbatim.
    prompts->reasons = {QStringLiteral("weekly \"check\"\n— 周检")};

    Trigger(a, DeviceCommand::Connect);
    Trigger(a, DeviceCommand::SetTime);
    Trigger(a, DeviceCommand::Refresh);
    Trigger(a, DeviceCommand::SetParameters);
    // Four commands run but three entries are awaited; the exact comparison below also requires
    // that Refresh enters nothing.
    const std::vector<AuditEntry> entries = EntriesAfter(a, before, 3);
    ASSERT_EQ(Actions(entries),
              (std::vector<std::string>{"connect", "set-time", "set-parameters"}));
    EXPECT_EQ(entries[0].model, "LQ310");
    EXPECT_EQ(entries[0].actor.program, "quorvel");
    ASSERT_EQ(entries[1].changes.size(), 1u);
    EXPECT_EQ(entries[1].changes[0].field, "clock");
    EXPECT_FALSE(entries[1].changes[0].oldValue.empty());
    EXPECT_FALSE(entries[1].changes[0].newValue.empty());
    const AuditEntry& set = entries[2];
    EXPECT_EQ(set.reason, "weekly \"check\"\n— 周检");
    ASSERT_FALSE(set.changes.empty());
    EXPECT_NE(set.changes[0].oldValue, set.changes[0].newValue);
    // Verify must still report the trail intact after these entries were added.
    EXPECT_TRUE(a.Audit()->Trail()->Verify().intact);
}

TEST_F(AuditTest, NoCommandIsSentWhileTheTrailCannotBeWritten)
{
    {
        // Scoped so the QSettings object is destroyed, and its value written out, before StartApp
        // reads the file; the address points the catalogue setting at a database the test relies
        // on being unreachable.
        QSettings store(SettingsFile(), QSettings::IniFormat);
        store.setValue(kCatalogueSettingKey,
                       QStringLiteral("postgresql://nobody@127.0.0.1:1/none"));
    }
    CLQ310App& a = StartApp({QStringLiteral("LQ310")});
    Trigger(a, DeviceCommand::Connect);
    // The command is refused before it reaches the instrument, so the device stays disconnected.
    EXPECT_FALSE(a.Device()->IsConnected());
    EXPECT_TRUE(prompts->LastMessage().startsWith(
        QStringLiteral("The audit trail cannot be written, so nothing was done:")))
        << prompts->LastMessage().toStdString();
}

TEST_F(AuditTest, SignedRecordShowsItsSignatureInTheCaptionAndItsEntriesOnThePage)
{
    CLQ310App& a = StartApp();
    const QString record = WriteRecord(QStringLiteral("signed.LQRec"), 30);
    SignRequest request;
    request.record = FsPathFromPath(record);
    request.meaning = SignMeaning::Approved;
    request.name = "Jane Doe";
    request.passphrase = "pass phrase";
    request.keyFile = FsPathFromPath(Path(QStringLiteral("key/signing-key")));
    request.newKeyCost = KdfCost::TestOnly();
    // The record is signed through the audit service before the window opens it, so the caption
    // has to read the signature from the file.
    const SignOutcome outcome = SignRecordFile(request, *a.Audit());
    ASSERT_TRUE(outcome.signedOk) << outcome.error;

    ASSERT_TRUE(a.MainFrame()->OpenRecord(record));
    a.MainFrame()->ShowRecordBrowser();
    EXPECT_TRUE(a.MainFrame()->CaptionText().contains(QStringLiteral("Approved by Jane Doe, ")))
        << a.MainFrame()->CaptionText().toStdString();

    // The page filters by file and then by user: a user with no entries empties the table, and
    // clearing the box restores both rows before they are exported.
    AuditTrailPage page(*a.Audit());
    page.FileBox()->setText(record);
    page.Reload();
    // The expected order puts the signing before the opening of the record.
    EXPECT_EQ(Actions(page.Shown()), (std::vector<std::string>{"sign", "open-record"}));
    EXPECT_EQ(page.Table()->rowCount(), 2);
    page.UserBox()->setText(QStringLiteral("somebody-else"));
    page.Reload();
    EXPECT_EQ(page.Table()->rowCount(), 0);
    page.UserBox()->clear();
    page.Reload();

    const QString csv = Path(QStringLiteral("trail.csv"));
    ASSERT_TRUE(page.SaveCsv(csv));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\"sign\""))) << text.toStdString();
    EXPECT_TRUE(page.SavePdf(Path(QStringLiteral("trail.pdf"))));

    // A byte changed after signing: the caption no longer claims it.
    {
        QFile changed(record);
        // Opened read-write so the rest of the file stays as it was; the scope closes the file
        // before the record is opened again.
        ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
        changed.seek(120);
        changed.write("\x01", 1);
    }
    ASSERT_TRUE(a.MainFrame()->OpenRecord(record));
    EXPECT_FALSE(a.MainFrame()->CaptionText().contains(QStringLiteral("Approved by")));
    EXPECT_TRUE(a.MainFrame()->CaptionText().contains(QStringLiteral("NOT valid")));
}

} // namespace
