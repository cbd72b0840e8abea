// The shell's smaller parts: dialogs, the wait window, the help view and the
// helpers behind the command line and the folders.
#include "app/AppFolders.h"
#include "app/AppPrompts.h"
#include "app/CommandLine.h"
#include "app/DlgWaitInfo.h"
#include "app/HelpView.h"
#include "app/MhtArchive.h"
#include "app/SelectDialog.h"
#include "app/ToolbarCustomizeDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <utility>

namespace {

TEST(SelectDialogTest, LastEntryIsPreselectedAndOkReturnsIt)
{
    // The dialog takes the names in order, and item 0 is the first one.
    CSelectDialog dialog({"LQ310", "LQ4720", "LQ535"});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Device"));
    EXPECT_EQ(dialog.DeviceList()->count(), 3);
    EXPECT_EQ(dialog.DeviceList()->itemText(0), QStringLiteral("LQ310"));
    // Before the dialog is closed nothing is chosen, and the index is -1.
    EXPECT_EQ(dialog.SelectedIndex(), -1);
    dialog.accept();
    // Accepting without a choice returns the preselected last entry, index 2 of 3.
    EXPECT_EQ(dialog.SelectedIndex(), 2);

    CSelectDialog cancelled({"LQ310", "LQ4720"});
    cancelled.reject();
    // Rejecting keeps -1.
    EXPECT_EQ(cancelled.SelectedIndex(), -1);
}

TEST(WaitDialogTest, ClosesAfterTheWorkIsCompleteOrFinishingIsSet)
{
    QWidget owner;
    owner.show();
    CDlgWaitInfo wait(&owner);
    // LineCount says how many of Lines are drawn. BeginWait(4) sets the progress bar's maximum to
    // 4.
    wait.LineCount = 2;
    wait.Lines = {QStringLiteral("Downloading, please wait..."), QString()};
    wait.BeginWait(4);
    wait.show();
    // The owner is blocked by modality, not disabled: a disabled owner would
    // disable the Cancel button with it.
    EXPECT_EQ(QApplication::activeModalWidget(), &wait);
    EXPECT_TRUE(wait.CancelButton()->isEnabled());
    EXPECT_EQ(wait.ProgressBar()->maximum(), 4);
    // At 3 of 4 a tick leaves the window open.
    wait.SetProgress(3);
    wait.Tick();
    EXPECT_TRUE(wait.isVisible()) << "not complete yet";
    wait.SetProgress(4);
    // Once the work is complete, closing takes two ticks: the first sets Finishing to 1, the
    // second hides the window, resets Total to 0 and stops the timer.
    wait.Tick(); // finds the work complete: finishing
    EXPECT_EQ(wait.Finishing, 1);
    EXPECT_TRUE(wait.isVisible());
    wait.Tick();
    EXPECT_FALSE(wait.isVisible());
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(wait.Total, 0);
    EXPECT_FALSE(wait.IsTiming());

    // With no total the window waits for the caller's Finishing.
    wait.BeginWait(0);
    // With a total of 0, ticks never find the work complete. The window closes on the first tick
    // after the caller sets Finishing.
    wait.show();
    wait.Tick();
    wait.Tick();
    EXPECT_TRUE(wait.isVisible());
    wait.Finishing = 1;
    wait.Tick();
    EXPECT_FALSE(wait.isVisible());
}

TEST(WaitDialogTest, DrawsTheLinesOverTheGradient)
{
    QWidget owner;
    CDlgWaitInfo wait(&owner);
    wait.LineCount = 1;
    wait.Lines[0] = QStringLiteral("Line");
    QImage image(wait.size(), QImage::Format_RGB32);
    // A black fill shows any pixel the render leaves unpainted.
    image.fill(Qt::black);
    wait.render(&image);
    // Top row white, rows below shade towards blue; the rule under the line
    // (110, 0, 255) is drawn even with one line.
    EXPECT_EQ(image.pixelColor(150, 0), QColor(255, 255, 255));
    // Row 20 is already shaded towards blue: red is down by 40 and green by 20, while blue stays
    // at 255.
    EXPECT_EQ(image.pixelColor(5, 20), QColor(255 - 40, 255 - 20, 255));
    const int h = wait.height() - wait.ProgressBar()->height();
    const int q = h - 10;
    // The rule's y comes from the client height less the progress bar. With a height of 120 and a
    // bar of 20, h is 100, q is 90 and the rule sits at y 96.
    const int ruleY = 4 + q + 2;
    EXPECT_EQ(image.pixelColor(5, ruleY), QColor(110, 0, 255));

    wait.LineCount = 0;
    image.fill(Qt::black);
    wait.render(&image);
    // With no lines the area stays white: the gradient is drawn only under lines.
    EXPECT_EQ(image.pixelColor(5, 20), QColor(255, 255, 255)) << "no lines: no gradient";
}

TEST(HelpAddressTest, UsesForwardSlashesOnly)
{
    EXPECT_EQ(HelpAddress(QStringLiteral("C:\\Program Files\\LQ"), QStringLiteral("Help.mht")),
              QStringLiteral("file:///C:/Program Files/LQ/Help.mht"));
    EXPECT_EQ(HelpAddress(QStringLiteral("/opt/quorvel"), QStringLiteral("Help.mht")),
              QStringLiteral("file:///opt/quorvel/Help.mht"));
}

// A small archive as the build tool writes it: a page and one image.
QByteArray SampleArchive()
{
    // The base64 text is decoded here and encoded again below as the archive's second part.
    const QByteArray png =
        QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwA"
                               "FBQIAX8jx0gAAAABJRU5ErkJggg==");
    // The parts are split on boundary XX. The page is quoted-printable, where "=3D" stands for "="
    // and "=E2=80=93" is the UTF-8 en dash that the checks below look for.
    return "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; boundary=\"XX\"; type=\"text/html\"\r\n\r\n"
           "--XX\r\nContent-Type: text/html; charset=utf-8\r\n"
           "Content-Location: Help.html\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
           "<html><body><h1>Hilfe =E2=80=93 Help</h1><img src=3D\"shot.png\">"
           "<a href=3D\"https://example.org/\">web</a></body></html>\r\n"
           "--XX\r\nContent-Type: image/png\r\nContent-Location: images/shot.png\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           png.toBase64() + "\r\n--XX--\r\n";
}

TEST(MhtArchiveTest, FindsThePageAndItsImages)
{
    const QByteArray bytes = SampleArchive();
    const std::optional<MhtArchive> archive =
        ParseMhtArchive(std::string_view(bytes.constData(), bytes.size()));
    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(archive->root.mimeType, "text/html");
    EXPECT_NE(archive->root.data.find("Hilfe \xE2\x80\x93 Help"), std::string::npos);
    // The lookup succeeds even though the folder differs from the part's "images/shot.png"
    // location.
    const MhtResource* image = archive->Find("file:///somewhere/shot.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mimeType, "image/png");
    // Bytes 1 to 3 of the decoded image are the "PNG" of its signature, which shows the base64
    // part was decoded.
    EXPECT_EQ(image->data.substr(1, 3), "PNG");

    // Input that is not multipart gives no archive at all, rather than an empty one.
    EXPECT_FALSE(ParseMhtArchive("not an archive at all").has_value());
}

TEST(HelpViewTest, ShowsTheArchiveAndReturnsFromWebPages)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Help.mht")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(SampleArchive());
    file.close();

    CHelpView view(HelpAddress(dir.path(), QStringLiteral("Help.mht")));
    // InitialUpdate loads the archive named by the address given to the constructor.
    view.InitialUpdate();
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("Hilfe \u2013 Help")));
    // The relative "shot.png" is resolved against the view's source. The bytes come from the
    // archive, not from the disk.
    const QVariant image = view.loadResource(
        QTextDocument::ImageResource, view.source().resolved(QUrl(QStringLiteral("shot.png"))));
    EXPECT_TRUE(image.toByteArray().startsWith("\x89PNG"));

    // A web address, even with an upper-case scheme, is replaced by the help address the next time
    // the view is shown.
    view.setSource(QUrl(QStringLiteral("HTTPS://example.org/page")));
    view.OnShow();
    EXPECT_EQ(view.source().toString(), view.HelpAddressText());

    const QUrl local = QUrl::fromLocalFile(dir.filePath(QStringLiteral("Help.mht")));
    // A local file URL survives OnShow together with its fragment.
    view.setSource(QUrl(local.toString() + QStringLiteral("#part")));
    view.OnShow();
    EXPECT_EQ(view.source().fragment(), QStringLiteral("part")) << "a local page is kept";

    // A missing file and a file holding no page each put their own explanation in the view instead
    // of a blank page.
    CHelpView missing(
        HelpAddress(dir.filePath(QStringLiteral("none")), QStringLiteral("Help.mht")));
    missing.InitialUpdate();
    EXPECT_TRUE(missing.toPlainText().contains(QStringLiteral("cannot be found")));

    QFile junk(dir.filePath(QStringLiteral("Junk.mht")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an archive");
    junk.close();
    CHelpView unreadable(HelpAddress(dir.path(), QStringLiteral("Junk.mht")));
    unreadable.InitialUpdate();
    EXPECT_TRUE(
        unreadable.toPlainText().contains(QStringLiteral("cannot be read: it holds no page")))
        << unreadable.toPlainText().toStdString();
}

TEST(CommandLineTest, ReadsFileAndSimulatedInstruments)
{
    struct Case
    {
        QStringList args;
        bool ok;
        QString file;
        QStringList simulate;
        bool quit;
        bool verbose = false;
        bool help = false;
    };
    // `verbose` and `help` default to false. The cases show that "--" ends options so a name
    // starting with dashes is a file, that a bare "--simulate" or an unknown option fails, that a
    // second file fails, and that "-h" still reads the file.
    const Case cases[] = {
        {{}, true, {}, {}, false},
        {{"run1.LQRec"}, true, "run1.LQRec", {}, false},
        {{"--simulate", "LQ310,LQ4720", "a.LQRec"}, true, "a.LQRec", {"LQ310", "LQ4720"}, false},
        {{"--simulate=LQ535", "--quit-after-show"}, true, {}, {"LQ535"}, true},
        {{"--", "--odd-name.LQRec"}, true, "--odd-name.LQRec", {}, false},
        {{"--simulate"}, false, {}, {}, false},
        {{"--bogus"}, false, {}, {}, false},
        {{"a.LQRec", "b.LQRec"}, false, "a.LQRec", {}, false},
        {{"--verbose", "--simulate", "LQ999"}, true, {}, {"LQ999"}, false, true},
        {{"--help"}, true, {}, {}, false, false, true},
        {{"-h", "a.LQRec"}, true, "a.LQRec", {}, false, false, true},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.ok, c.ok) << c.args.join(' ').toStdString();
        if (c.ok) {
            EXPECT_EQ(line.recordFile, c.file);
            EXPECT_EQ(line.simulate, c.simulate);
            EXPECT_EQ(line.quitAfterShow, c.quit);
            EXPECT_EQ(line.verbose, c.verbose);
            EXPECT_EQ(line.help, c.help);
        } else {
            // For a failed parse only the error text is checked, not the fields.
            EXPECT_FALSE(line.error.isEmpty());
        }
    }
}

TEST(FileFilterTest, ProgramFiltersBecomeQtFilters)
{
    // Pipe-separated filters become Qt filters: "Name(pattern)|pattern" pairs turn into "Name
    // (pattern)", joined with ";;", and trailing pipes and spaces are dropped.
    EXPECT_EQ(QtFileFilter(QStringLiteral("Record File(*.LQRec) |*.LQRec||")),
              QStringLiteral("Record File (*.LQRec)"));
    EXPECT_EQ(QtFileFilter(QStringLiteral("Excel File(*.xls)|*.xls|Text File(*.txt)|*.txt|")),
              QStringLiteral("Excel File (*.xls);;Text File (*.txt)"));
}

TEST(FoldersTest, ProgramFolderAndDataFolder)
{
    // The file name is stripped and backslashes are turned into slashes. A drive root keeps its
    // slash, as in "C:/".
    EXPECT_EQ(ProgramFolderOf(QStringLiteral("/usr/bin/quorvel")), QStringLiteral("/usr/bin"));
    EXPECT_EQ(ProgramFolderOf(QStringLiteral("C:\\quorvel.exe")), QStringLiteral("C:/"));
    EXPECT_EQ(ProgramFolderOf(QStringLiteral("C:\\LQ\\quorvel.exe")), QStringLiteral("C:/LQ"));

    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("bin"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QDir().mkpath(program + QStringLiteral("/DAT"));
    QFile marker(program + QStringLiteral("/DAT/keep.LQRec"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // An existing DAT folder in the program folder is returned with its contents untouched.
    EXPECT_EQ(PrepareDataFolder(program, user), program + QStringLiteral("/DAT"));
    EXPECT_TRUE(marker.exists()) << "an existing data folder is left alone";

    // A program folder that cannot be written sends the data to the user's location.
    const QString readOnly = dir.filePath(QStringLiteral("ro"));
    QDir().mkpath(readOnly);
    // Read and execute only. The check below skips the case where the process can write anyway.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!QFileInfo(readOnly).isWritable()) { // root may write anyway
        EXPECT_EQ(PrepareDataFolder(readOnly, user), user + QStringLiteral("/DAT"));
        EXPECT_TRUE(QFileInfo(user + QStringLiteral("/DAT")).isDir());
    }
    // Write permission is given back so the temporary folder can be removed.
    QFile::setPermissions(readOnly,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // An installed layout keeps records in the user's location even when
    // the program folder is writable (root).
    const QString prefix = dir.filePath(QStringLiteral("prefix"));
    // A share folder for the program beside bin marks an installed layout.
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    QDir().mkpath(prefix + QStringLiteral("/share/quorvel"));
    EXPECT_EQ(PrepareDataFolder(prefix + QStringLiteral("/bin"), user),
              user + QStringLiteral("/DAT"));
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/bin/DAT")));
}

} // namespace

// The Customize dialog listed "连接测试仪(C)" and "打开(O)...".
TEST(CustomizeDialogTest, CommandNamesLoseMnemonicShortcutAndEllipsis)
{
    const std::pair<QString, QString> cases[] = {
        {"&Connect", "Connect"},
        {"&Open...\tCtrl+O", "Open"},
        {"Data Do&wnload", "Data Download"},
        {"连接测试仪(&C)", "连接测试仪"},
        {"打开(&O)...\tCtrl+O", "打开"},
        {"设置参数(&S)...", "设置参数"},
        {"Query Refresh", "Query Refresh"},
    };
    for (const auto& [menu, name] : cases) {
        // CommandName drops "&", everything from the tab on, a trailing "...", and a "(&X)"
        // mnemonic suffix.
        EXPECT_EQ(CommandName(menu), name) << menu.toStdString();
    }
}
