// The program's automatic collection against simulated instruments.
#include "app/MainFrame.h"
#include "tests/app/AppFixture.h"

#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

namespace {

using CollectTest = AppFixture;

QStringList Records(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.LQRec")}, QDir::Files, QDir::Name);
}

// Off by default; once on, both instruments' runs are saved, verified and
// listed without a single question, and the setting is kept.
TEST_F(CollectTest, TheSettingCollectsEveryAttachedInstrumentWithoutAsking)
{
    CLQ310App& off = StartApp({QStringLiteral("LQ310"), QStringLiteral("LQ310")});
    auto* list = off.MainFrame()->findChild<QListWidget*>(QStringLiteral("collected"));
    ASSERT_NE(list, nullptr);
    QTest::qWait(2500);
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(Records(off.DataFolder).isEmpty());
    StopApp();

    QSettings(SettingsFile(), QSettings::IniFormat).setValue("Collect/Automatic", true);
    CLQ310App& a = StartApp({QStringLiteral("LQ310"), QStringLiteral("LQ310")});
    list = a.MainFrame()->findChild<QListWidget*>(QStringLiteral("collected"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 2; }, 30000));
    for (int row = 0; row < 2; ++row) {
        const QString line = list->item(row)->text();
        EXPECT_TRUE(line.contains(QStringLiteral(": saved 500 records to ") + a.DataFolder))
            << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral(", verified"))) << line.toStdString();
    }
    EXPECT_EQ(Records(a.DataFolder).size(), 2);
    EXPECT_TRUE(prompts->messages.empty()) << prompts->LastMessage().toStdString();
    EXPECT_TRUE(list->item(1)->text().endsWith(a.MainFrame()->statusBar()->currentMessage()));

    // A second pass leaves them alone while they stay attached.
    QTest::qWait(2500);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(Records(a.DataFolder).size(), 2);
    StopApp();
    EXPECT_TRUE(
        QSettings(SettingsFile(), QSettings::IniFormat).value("Collect/Automatic").toBool());
}

} // namespace
