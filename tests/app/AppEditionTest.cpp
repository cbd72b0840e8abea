// The two editions side by side: their settings, their record files and the
// texts Qt itself shows.
#include "app/AboutDlg.h"
#include "app/CommandIds.h"
#include "app/DeviceBridge.h"
#include "app/MainFrame.h"
#include "app/PlatformTexts.h"
#include "app/SelectDialog.h"
#include "app/ToolbarCustomizeDialog.h"
#include "device/DeviceCommand.h"
#include "qtcommon/QtText.h"
#include "tests/app/AppFixture.h"
#include "tests/common/ClippedTexts.h"
#include "tests/common/ScopedEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>
#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using EditionTest = AppFixture;

// Records match when type, sample count and header bytes agree and every sample's values are
// bitwise equal; memcmp compares raw bits, so it is stricter than float ==, which treats +0 and -0
// as equal.
bool SameRecord(const TestRecord& a, const TestRecord& b)
{
    if (a.DeviceType != b.DeviceType || a.SampleCount() != b.SampleCount() ||
        std::memcmp(&a.Header, &b.Header, sizeof(RecordHeader)) != 0) {
        return false;
    }
    for (int i = 0; i < a.SampleCount(); ++i) {
        // Samples are indexed only after the count check above, so b has as many as a.
        const auto& x = a.Samples[static_cast<std::size_t>(i)].Value;
        const auto& y = b.Samples[static_cast<std::size_t>(i)].Value;
        if (std::memcmp(x.data(), y.data(), sizeof(float) * x.size()) != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(EditionTest, EachEditionKeepsItsOwnSettings)
{
    // Native settings are redirected into a temporary directory for the user scope, so the test
    // neither reads nor changes the real store.
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    nativeSettings = true;

    // Each run starts the app in one edition, returns the interval it found, stores a new one and
    // closes; the next start of that edition then shows whether the value persisted.
    const auto runAndSet = [&](Edition edition, int interval) {
        const ScopedEdition scoped(edition);
        CLQ310App& a = StartApp();
        const int found = a.State.ReadParamInterval;
        a.State.ReadParamInterval = interval;
        EXPECT_TRUE(a.MainFrame()->close());
        a.Exit();
        StopApp();
        return found;
    };
    // The first start of each edition finds the default 1; the second finds its own value, showing
    // the two stores are separate.
    EXPECT_EQ(runAndSet(Edition::English, 7), 1) << "first English start takes the default";
    EXPECT_EQ(runAndSet(Edition::Chinese, 4), 1)
        << "the Chinese edition must not see English settings";
    EXPECT_EQ(runAndSet(Edition::English, 7), 7);
    EXPECT_EQ(runAndSet(Edition::Chinese, 4), 4);

    const auto stored = [&](const char* key) {
        return QSettings(store.filePath(QString::fromLatin1(key)), QSettings::IniFormat)
            .value(QStringLiteral("READPARAM/ReadParamInterval"))
            .toInt();
    };
    // Reads each edition's configuration file as INI under the temporary store.
    EXPECT_EQ(stored("Norvant/LQ_ENU/Quorvel.conf"), 7);
    EXPECT_EQ(stored("Norvant/LQ_CHN/Quorvel.conf"), 4);
}

// A download saved by one edition is opened by the other with the same
// header and samples; only what is shown of it is in the other language.
TEST_F(EditionTest, RecordFileOfOneEditionOpensInTheOther)
{
    struct Case
    {
        Edition saver;
        Edition reader;
        const char* proposedName;
        const char* readerTitle;
    };
    // Each case saves in one edition and reads in the other; the proposed name is the same in both
    // and only the title pattern differs.
    const Case cases[] = {
        {Edition::English, Edition::Chinese, "/LQ4720_SIM0001_", "记录查询[%1]"},
        {Edition::Chinese, Edition::English, "/LQ4720_SIM0001_", "Data View[%1]"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("edition%1").arg(++n);
        const QString target = Path(name + QStringLiteral(".LQRec"));
        TestRecord saved;
        {
            const ScopedEdition scoped(c.saver);
            CLQ310App& a = StartApp({QStringLiteral("LQ4720")});
            CMainFrame& frame = *a.MainFrame();
            Trigger(a, DeviceCommand::Connect);
            ASSERT_TRUE(a.Device()->IsConnected());
            prompts->savePath = target;
            prompts->answers = {true};
            Trigger(a, DeviceCommand::DataDownload);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(target); }, 20000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return frame.ActiveView() == 1; }, 5000));
            EXPECT_TRUE(prompts->saveProposed.contains(QString::fromUtf8(c.proposedName)));
            // The record is copied out before StopApp tears the app down.
            saved = *a.MainFrame()->Session().Record();
            StopApp();
        }
        ASSERT_GT(saved.SampleCount(), 0);
        ASSERT_TRUE(QFileInfo::exists(target));

        const ScopedEdition scoped(c.reader);
        // The second app opens the saved file given at start-up, with no instrument attached.
        CLQ310App& b = StartApp({}, target);
        EXPECT_TRUE(b.MainFrame()->Session().Loaded());
        EXPECT_TRUE(SameRecord(*b.MainFrame()->Session().Record(), saved));
        EXPECT_EQ(b.MainFrame()->DocumentTitle(), QString::fromUtf8(c.readerTitle).arg(name));
        StopApp();
    }
}

bool HasChinese(const QString& text)
{
    // A text counts as Chinese when it holds any character of the CJK Unified Ideographs block,
    // U+4E00 to U+9FFF; a single ideograph is enough.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// Every menu entry, prompt and tooltip of the Chinese frame is Chinese; only
// the application looks keep their names in both editions.
TEST_F(EditionTest, ChineseFrameHasNoEnglishMenuText)
{
    const ScopedEdition chinese(Edition::Chinese);
    CLQ310App& a = StartApp({QStringLiteral("LQ310")});
    CMainFrame& frame = *a.MainFrame();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("仪器通讯 - LQ软件"));
    QStringList english;
    // Walks menus recursively, collecting any title, text, status tip or tooltip without an
    // ideograph; empty texts are allowed.
    std::function<void(const QMenu*)> walk = [&](const QMenu* menu) {
        if (!HasChinese(menu->title())) {
            english << menu->title();
        }
        for (const QAction* action : menu->actions()) {
            // Separators, and checkable grouped actions whose data lies between 210 and 218, are
            // left out of the check.
            if (action->isSeparator() ||
                (action->actionGroup() != nullptr && action->isCheckable() &&
                 action->data().toInt() >= 210 && action->data().toInt() <= 218)) {
                continue;
            }
            if (action->menu() != nullptr) {
                walk(action->menu());
                continue;
            }
            for (const QString& text : {action->text(), action->statusTip(), action->toolTip()}) {
                if (!text.isEmpty() && !HasChinese(text)) {
                    english << text;
                }
            }
        }
    };
    for (const QAction* top : frame.menuBar()->actions()) {
        walk(top->menu());
    }
    EXPECT_EQ(english, QStringList());
}

// The letter after a single '&', lower-cased; none when the text has no mnemonic.
QChar Mnemonic(const QString& text)
{
    // Stops one short of the end, so a trailing & yields no mnemonic; && is a literal ampersand
    // and is skipped. For "Save && &Exit" the first pair is passed over and 'e' is returned.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'&') {
            if (text[i + 1] != u'&') {
                return text[i + 1].toLower();
            }
            ++i;
        }
    }
    return {};
}

// Names the mnemonics used twice among the actions (menu titles or items).
QStringList Duplicates(const QList<QAction*>& actions)
{
    QMap<QChar, QString> seen;
    QStringList twice;
    for (const QAction* action : actions) {
        const QChar key = Mnemonic(action->text());
        if (action->isSeparator() || key.isNull()) {
            continue;
        }
        if (seen.contains(key)) {
            twice << seen[key] + " / " + action->text();
        }
        // The map keeps the latest text per key, so a third use is reported against the second.
        seen[key] = action->text();
    }
    return twice;
}

// Alt+C, D, D used to disconnect instead of downloading.
TEST_F(EditionTest, EveryMenuHasUniqueMnemonicsAndTheKeyboardReachesEveryCommand)
{
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        const ScopedEdition scoped(edition);
        CLQ310App& a = StartApp({QStringLiteral("LQ310")});
        CMainFrame& frame = *a.MainFrame();
        // Checked for the menu bar titles here and, through walk, for each menu and submenu.
        EXPECT_EQ(Duplicates(frame.menuBar()->actions()), QStringList());
        std::function<void(const QMenu*)> walk = [&](const QMenu* menu) {
            EXPECT_EQ(Duplicates(menu->actions()), QStringList()) << menu->title().toStdString();
            for (const QAction* action : menu->actions()) {
                if (action->menu() != nullptr) {
                    walk(action->menu());
                }
            }
        };
        QList<QAction*> items;
        for (const QAction* top : frame.menuBar()->actions()) {
            walk(top->menu());
            // Only the direct items of each top-level menu are gathered, so the commands below
            // must sit at that level, not in a submenu.
            items += top->menu()->actions();
        }
        for (const DeviceCommand command :
             {DeviceCommand::Refresh, DeviceCommand::StopRecording, DeviceCommand::DataDownload}) {
            EXPECT_TRUE(items.contains(frame.Action(command))) << CommandNumber(command);
        }
        // A closed Shortcuts bar comes back from the View menu.
        EXPECT_TRUE(items.contains(frame.ShortcutsBar()->toggleViewAction()));
        EXPECT_EQ(frame.Action(IdViewHelp)->shortcut(), QKeySequence(Qt::Key_F1));
        // Tab leaves every list instead of walking its cells.
        const QList<QTableView*> lists = frame.findChildren<QTableView*>();
        // At least four tables exist and none moves between cells on Tab.
        EXPECT_GE(lists.size(), 4);
        for (const QTableView* list : lists) {
            EXPECT_FALSE(list->tabKeyNavigation()) << list->objectName().toStdString();
        }
    }
}

TEST(EditionDialogs, NoTextIsCutOffInEitherEdition)
{
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        const ScopedEdition scoped(edition);
        const char* name = edition == Edition::Chinese ? "Chinese" : "English";
        // The dialogs are built inside the edition scope, so their texts are in that edition's
        // language.
        CSelectDialog select({QStringLiteral("LQ310"), QStringLiteral("LQ4720")});
        CAboutDlg about;
        QAction connect(QText(TextId::AppMenuConnect));
        connect.setData(CommandNumber(DeviceCommand::Connect));
        ToolbarCustomizeDialog customize({&connect}, {});
        for (QDialog* dialog : std::initializer_list<QDialog*>{&select, &about, &customize}) {
            // Shown and given one event pass so layout has run before ClippedTexts measures the
            // widgets.
            dialog->show();
            QApplication::processEvents();
            EXPECT_EQ(ClippedTexts(*dialog), std::vector<std::string>()) << name;
        }
    }
}

TEST(EditionDialogs, AboutNamesTheBuildTheLicenceAndEveryLibrary)
{
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        const ScopedEdition scoped(edition);
        CAboutDlg about;
        const auto* build = about.findChild<QLabel*>(QStringLiteral("Build"));
        ASSERT_NE(build, nullptr);
        const QString facts = build->text();
        EXPECT_TRUE(facts.contains(QStringLiteral("1.0.0"))) << facts.toStdString();
        // The build date is checked only as a pattern: a year starting with 20, then month and
        // day.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("20\\d\\d-\\d\\d-\\d\\d")).match(facts).hasMatch())
            << "a four-digit build date: " << facts.toStdString();
        EXPECT_TRUE(facts.contains(QStringLiteral("MIT"))) << facts.toStdString();
        const auto* libraries = about.findChild<QTableWidget*>(QStringLiteral("Libraries"));
        ASSERT_NE(libraries, nullptr);
        QStringList names;
        for (int row = 0; row < libraries->rowCount(); ++row) {
            names << libraries->item(row, 0)->text();
            EXPECT_FALSE(libraries->item(row, 2)->text().isEmpty())
                << "every library has its licence";
        }
        for (const char* name :
             {"Qt", "hidapi", "libudev", "libxlsxwriter", "zlib", "GMime", "SQLite"}) {
            EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
        }
        // The first row is expected to be Qt, with the version reported by the running library
        // rather than the one built against.
        EXPECT_EQ(libraries->item(0, 1)->text(), QString::fromLatin1(qVersion()))
            << "Qt as it runs";
    }
}

TEST(PlatformTexts, ChineseEditionGivesQtsOwnButtonsChineseTexts)
{
    // Looks up the text Qt's own dialogs use for Cancel, so it shows which translation is
    // installed.
    const auto cancelText = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    {
        const ScopedEdition english(Edition::English);
        // Installing the English texts leaves Qt's Cancel in English.
        EXPECT_TRUE(InstallPlatformTexts(*qApp));
        EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
    }
    const ScopedEdition chinese(Edition::Chinese);
    // The Chinese edition needs Qt's Chinese catalogue on the system; the default locale becomes
    // Chinese too.
    ASSERT_TRUE(InstallPlatformTexts(*qApp)) << "Qt's Chinese catalogue is not installed";
    EXPECT_EQ(cancelText(), QStringLiteral("取消"));
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);

    // Put the English platform back for the tests after this one.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        // Deleting a QTranslator removes it from the application, and setting the C locale as
        // default restores the English platform.
        delete translator;
    }
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
}

} // namespace
