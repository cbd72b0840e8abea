#include "qtcommon/NativePath.h"

#include <QFile>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

struct NameCase
{
    const char* label;
    std::string bytes;
    bool raw; // holds bytes that are not UTF-8
};

const NameCase kNames[] = {
    {"ascii", "run1.LQRec", false},
    {"chinese", "\xe6\xb8\xa9\xe5\xba\xa6.LQRec", false},
    {"four-byte", "\xf0\x9f\x98\x80.LQRec", false},
    {"latin1", "caf\xe9.LQRec", true},
    {"ff-fe", "\xff\xfe.LQRec", true},
    {"cut-sequence", "a\xe6\xb8", true},
    {"overlong-slash", "\xc0\xaf", true},
    {"encoded-surrogate", "\xed\xa0\x80", true},
    {"past-unicode", "\xf4\x90\x80\x80", true},
    {"emoji-then-byte", "\xf0\x9f\x98\x80\xff", true},
    {"lone-continuation",
     "\x80"
     "abc",
     true},
};

// Text that a font or a UTF-8 conversion would choke on: a surrogate out of a pair.
bool HasLoneSurrogate(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            ++i;
        } else if (s[i].isSurrogate()) {
            return true;
        }
    }
    return false;
}

void WriteFile(const std::string& path)
{
    std::ofstream(path, std::ios::binary) << "x";
}

} // namespace

TEST(NativePathTest, EveryNameComesBackByteForByte)
{
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.label);
        const QString path = PathFromNative(std::string_view(c.bytes));
        EXPECT_EQ(NativeFromPath(path), c.bytes);
        EXPECT_EQ(HasRawBytes(path), c.raw);
        const QString shown = DisplayPath(path);
        EXPECT_FALSE(HasLoneSurrogate(shown)) << shown.toStdString();
        if (!c.raw) {
            // A UTF-8 name is the same text Qt makes of it.
            EXPECT_EQ(path, QString::fromUtf8(c.bytes));
            EXPECT_EQ(shown, path);
        } else {
            EXPECT_TRUE(shown.contains(QChar(0xFFFD)));
        }
    }
    const char* argv[] = {"quorvel", "--verbose", "/tmp/\xff.LQRec", nullptr};
    const QStringList arguments = ArgumentsFromArgv(3, argv);
    ASSERT_EQ(arguments.size(), 3);
    EXPECT_EQ(arguments[1], QStringLiteral("--verbose"));
    EXPECT_EQ(NativeFromPath(arguments[2]), std::string("/tmp/\xff.LQRec"));
}

TEST(NativePathTest, DropsFileDialogAndSettingsKeepTheBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    // QTemporaryDir cannot remove what Qt cannot name.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> removeAll(
        &folder, [](const std::string* f) { std::filesystem::remove_all(*f); });
    const std::string exact = folder + "/\xff\xfe-run.LQRec";
    WriteFile(exact);

    // A drop percent-encodes the bytes; only local files are taken.
    QMimeData drop;
    drop.setData(QStringLiteral("text/uri-list"),
                 QByteArray::fromStdString("# from a file manager\r\nfile://" + folder +
                                           "/%FF%FE-run.LQRec\r\nfile://otherhost/x.LQRec\r\n"
                                           "https://example.org/y.LQRec\r\n"));
    const QStringList dropped = DroppedLocalFiles(drop);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(NativeFromPath(dropped.front()), exact);

    // Qt's file dialog shows, and returns, the name with U+FFFD.
    const QString fromDialog = QFile::decodeName(QByteArray::fromStdString(exact));
    ASSERT_TRUE(fromDialog.contains(QChar(0xFFFD)));
    EXPECT_EQ(NativeFromPath(ResolveLossyPath(fromDialog)), exact);
    EXPECT_EQ(ResolveLossyPath(dir.path() + QStringLiteral("/plain.LQRec")),
              dir.path() + QStringLiteral("/plain.LQRec"));
    // Two files that look alike: neither is guessed.
    WriteFile(folder + "/\xfe\xfe-run.LQRec");
    EXPECT_EQ(ResolveLossyPath(fromDialog), fromDialog);

    // The settings file keeps a raw name as bytes and a UTF-8 name as text.
    const QString ini = dir.path() + QStringLiteral("/settings.conf");
    const QString utf8 = QString::fromUtf8("/data/\xe6\xb8\xa9\xe5\xba\xa6.LQRec");
    {
        QSettings store(ini, QSettings::IniFormat);
        store.setValue(QStringLiteral("raw"), PathSettingValue(dropped.front()));
        store.setValue(QStringLiteral("text"), PathSettingValue(utf8));
    }
    QSettings store(ini, QSettings::IniFormat);
    EXPECT_EQ(NativeFromPath(PathFromSettingValue(store.value(QStringLiteral("raw")))), exact);
    EXPECT_EQ(store.value(QStringLiteral("text")).toString(), utf8);
    EXPECT_EQ(PathFromSettingValue(store.value(QStringLiteral("text"))), utf8);
}
