// Settings that survive bad values, an unwritable file and a second
// instance, and the Chinese edition's locale.
#include "app/AppSettings.h"

#include "app/MainFrame.h"
#include "app/PlatformTexts.h"
#include "app/RecentFileList.h"
#include "tests/app/AppFixture.h"
#include "tests/common/ScopedEnvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <optional>
#include <vector>

namespace {

using SettingsTest = AppFixture;

TEST(WindowSizeTest, StoredSizesAreKeptInsideTheScreen)
{
    const QSize screen(1280, 800);
    const struct
    {
        QSize stored;
        QSize opened;
    } cases[] = {
        {{900, 640}, {900, 640}},   {{2000000000, 2000000000}, {1280, 800}},
        {{1600, 500}, {1280, 500}}, {{0, 700}, {1000, 700}},
        {{-5, -5}, {1000, 700}},    {{10, 10}, {320, 240}},
    };
    // Each side is clamped on its own: 1600x500 on a 1280x800 screen opens at 1280x500. A
    // non-positive side becomes 1000 wide or 700 high, and 10x10 rises to the 320x240 minimum.
    for (const auto& c : cases) {
        EXPECT_EQ(ClampWindowSize(c.stored, screen), c.opened) << c.stored.width();
    }
    // With an empty screen size there is no upper limit.
    EXPECT_EQ(ClampWindowSize({1400, 900}, {}), QSize(1400, 900)) << "no screen known";
}

TEST_F(SettingsTest, AHugeStoredWindowOpensScreenSized)
{
    {
        QSettings store(SettingsFile(), QSettings::IniFormat);
        // The stored size sits under the WINSIZE group, far beyond any screen.
        store.setValue("WINSIZE/Cx", 2000000000);
        store.setValue("WINSIZE/Cy", 2000000000);
    }
    CLQ310App& a = StartApp();
    const QSize available = QGuiApplication::primaryScreen()->availableVirtualSize();
    EXPECT_LE(a.MainFrame()->width(), available.width());
    EXPECT_LE(a.MainFrame()->height(), available.height());
}

TEST_F(SettingsTest, AnUnwritableSettingsFileIsSaidOnceAtExit)
{
    // A folder where the file should be: not writable, even for root.
    ASSERT_TRUE(QDir().mkpath(SettingsFile()));
    // The folder made at the settings path leaves the INI file unwritable.
    CLQ310App& a = StartApp();
    const auto before = prompts->messages.size();
    a.Exit();
    // Exactly one message at exit, naming the file.
    ASSERT_EQ(prompts->messages.size(), before + 1);
    EXPECT_EQ(prompts->LastMessage(),
              QStringLiteral("The settings could not be saved to %1.").arg(SettingsFile()));

    ASSERT_TRUE(QDir().rmdir(SettingsFile()));
    CLQ310App& b = StartApp();
    const auto quiet = prompts->messages.size();
    b.Exit();
    EXPECT_EQ(prompts->messages.size(), quiet) << "a writable file is not mentioned";
}

// Two windows open at once, each with its own list; the one that exits last
// must not drop what the first saved.
TEST_F(SettingsTest, TwoInstancesMergeTheirRecentFiles)
{
    const QString shared = Path(QStringLiteral("shared.LQRec"));
    const QString mine = Path(QStringLiteral("mine.LQRec"));
    const QString theirs = Path(QStringLiteral("theirs.LQRec"));
    {
        // Both instances start from a list that already holds `shared`.
        QSettings seed(SettingsFile(), QSettings::IniFormat);
        RecentFileList list;
        list.Add(shared);
        list.Save(seed);
    }
    // Two QSettings on the same file stand in for two running instances.
    QSettings firstStore(SettingsFile(), QSettings::IniFormat);
    QSettings secondStore(SettingsFile(), QSettings::IniFormat);
    RecentFileList first;
    RecentFileList second;
    first.Load(firstStore);
    second.Load(secondStore);
    first.Add(theirs);
    second.Add(mine);
    second.Remove(second.Entries().indexOf(shared));
    // The first instance saves first, so the second's save has to merge the first's `theirs`. It
    // must also not bring back the `shared` that it removed itself.
    first.Save(firstStore);
    second.Save(secondStore);

    QSettings stored(SettingsFile(), QSettings::IniFormat);
    RecentFileList result;
    result.Load(stored);
    EXPECT_EQ(result.Entries(), (QStringList{mine, theirs}))
        << "the last writer's files first, the other's kept, the removed one gone";
}

// The file dialogs date files by the system locale: the Chinese edition asks
// for Chinese dates unless the user's time locale is Chinese already.
TEST(EditionLocaleTest, TheChineseEditionDatesFilesInChinese)
{
    // The three variables are saved and restored after the loop, because the cases overwrite them
    // for the whole process.
    const char* const kVars[] = {"LC_ALL", "LC_TIME", "LANG"};
    std::vector<std::optional<QByteArray>> saved;
    for (const char* var : kVars) {
        saved.push_back(qEnvironmentVariableIsSet(var) ? std::optional(qgetenv(var))
                                                       : std::nullopt);
    }
    // A Chinese edition moves LC_ALL into LANG and sets LC_TIME to zh_CN, unless the time locale
    // is already Chinese (zh_TW). The English edition changes nothing.
    const struct
    {
        Edition edition;
        const char* all;
        const char* time;
        const char* lang;
        const char* expectAll;
        const char* expectTime;
        const char* expectLang;
    } cases[] = {
        {Edition::Chinese, "", "", "C.UTF-8", "", "zh_CN.UTF-8", "C.UTF-8"},
        {Edition::Chinese, "en_GB.UTF-8", "", "C", "", "zh_CN.UTF-8", "en_GB.UTF-8"},
        {Edition::Chinese, "", "de_DE.UTF-8", "de_DE.UTF-8", "", "zh_CN.UTF-8", "de_DE.UTF-8"},
        {Edition::Chinese, "", "", "zh_TW.UTF-8", "", "", "zh_TW.UTF-8"},
        {Edition::English, "", "", "C.UTF-8", "", "", "C.UTF-8"},
    };
    for (const auto& c : cases) {
        const char* const values[] = {c.all, c.time, c.lang};
        for (std::size_t i = 0; i < std::size(kVars); ++i) {
            // An empty string in a case means the variable is unset.
            if (*values[i] == '\0') {
                qunsetenv(kVars[i]);
            } else {
                qputenv(kVars[i], values[i]);
            }
        }
        {
            // The edition is scoped, so it is restored before the environment is checked.
            ScopedEdition edition(c.edition);
            PrepareEditionLocale();
        }
        EXPECT_EQ(qgetenv("LC_ALL"), QByteArray(c.expectAll)) << c.lang;
        EXPECT_EQ(qgetenv("LC_TIME"), QByteArray(c.expectTime)) << c.lang;
        EXPECT_EQ(qgetenv("LANG"), QByteArray(c.expectLang)) << c.lang;
    }
    for (std::size_t i = 0; i < std::size(kVars); ++i) {
        if (saved[i]) {
            qputenv(kVars[i], *saved[i]);
        } else {
            qunsetenv(kVars[i]);
        }
    }
}

} // namespace
