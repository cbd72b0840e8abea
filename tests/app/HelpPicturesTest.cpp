// Help pictures: shown large enough to read, the full image one click away.
#include "app/HelpView.h"
#include "app/MhtArchive.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Tests how help pages show pictures. FitHelpPictures gives each img of a page a width taken from
// the picture's own width and a cap, and wraps it in a quorvel-picture: link. CHelpView does this
// for the page of an MHT archive it loads, and it opens a dialog with the full picture when such a
// link is followed. The last test reads both packed help archives next to the build and checks
// that each page's pictures and in-page links resolve inside its own archive.
TEST(HelpPicturesTest, PicturesAreCappedAndLinked)
{
    // Gives each picture's own width, and 0 for a picture that cannot be found.
    const auto widths = [](const QString& source) {
        return source == QStringLiteral("big.png") ? 1000 : source == "small.png" ? 300 : 0;
    };
    const QString html = QStringLiteral("<p><img src=\"big.png\" width=\"640\"></p>"
                                        "<p><img src=\"small.png\"></p><img src=\"gone.png\">");
    // The width comes out as the smaller of the picture's width and the cap: big.png is 1000 wide,
    // so its written 640 becomes 860; small.png keeps 300; gone.png has width 0 and is left as it
    // was, with no link.
    EXPECT_EQ(
        FitHelpPictures(html, 860, widths),
        QStringLiteral("<p><a href=\"quorvel-picture:big.png\"><img src=\"big.png\" "
                       "width=\"860\"></a></p><p><a href=\"quorvel-picture:small.png\">"
                       "<img src=\"small.png\" width=\"300\"></a></p><img src=\"gone.png\">"));
}

// A 1000-pixel screenshot written at 640 in the page: the view shows it at a
// readable width, and a click opens it at full size.
TEST(HelpPicturesTest, TheViewShowsReadablePicturesAndOpensTheFullOne)
{
    // A plain white 1000 x 700 picture, encoded as PNG in memory.
    QImage shot(1000, 700, QImage::Format_RGB32);
    shot.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(shot.save(&buffer, "PNG"));
    // A multipart/related archive with boundary XX: an HTML root at Help.html whose img names
    // live.png, and the base64 PNG stored at images/live.png.
    const QByteArray archive =
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/related; boundary=\"XX\"; type=\"text/html\"\r\n\r\n"
        "--XX\r\nContent-Type: text/html; charset=utf-8\r\nContent-Location: Help.html\r\n\r\n"
        "<html><body><p><img src=\"live.png\" width=\"640\"></p></body></html>\r\n"
        "--XX\r\nContent-Type: image/png\r\nContent-Location: images/live.png\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        png.toBase64() + "\r\n--XX--\r\n";
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Help.mht")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archive);
    file.close();

    CHelpView view(HelpAddress(dir.path(), QStringLiteral("Help.mht")));
    view.resize(700, 500); // narrower than readable: the picture keeps 800
    view.InitialUpdate();
    const QString shown = view.document()->toHtml();
    EXPECT_TRUE(shown.contains(QStringLiteral("href=\"quorvel-picture:live.png\"")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("width=\"800\""))) << shown.toStdString();

    const QUrl page = view.source();
    // Following a picture link opens the dialog named HelpPicture without changing the page shown.
    view.setSource(QUrl(QStringLiteral("quorvel-picture:live.png")));
    EXPECT_EQ(view.source(), page) << "the help stays where it was";
    auto* picture = view.findChild<QDialog*>(QStringLiteral("HelpPicture"));
    ASSERT_NE(picture, nullptr);
    const QLabel* label = picture->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    // The dialog shows the picture at its own 1000 x 700, not at the fitted width.
    EXPECT_EQ(label->pixmap().size(), QSize(1000, 700));
    picture->close();
}

// The help documents as the build packs them: every picture a page shows is
// in its own edition's archive, and every link inside a page has its anchor.
TEST(HelpPicturesTest, BothPackedDocumentsHoldTheirPicturesAndAnchors)
{
    // The archives are looked for in app/, two folders above the test binary.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../../app/");
    // One archive for each edition, by their file names.
    for (const QString& name : {QStringLiteral("Help.mht"), QStringLiteral("帮助.mht")}) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly))
            << "build the quorvel_help target first: " << file.fileName().toStdString();
        const QByteArray bytes = file.readAll();
        // The archive is parsed from the raw bytes; its root part holds the page's HTML.
        const std::optional<MhtArchive> archive =
            ParseMhtArchive(std::string_view(bytes.constData(), bytes.size()));
        ASSERT_TRUE(archive.has_value());
        const QString page = QString::fromStdString(archive->root.data);

        // Static, so the pattern is compiled once for both passes; it captures each img's src.
        static const QRegularExpression image(
            QString::fromLatin1(R"re(<img\s[^>]*src="([^"]+)")re"));
        int pictures = 0;
        for (const QRegularExpressionMatch& m : image.globalMatch(page)) {
            ++pictures;
            // Each src is looked up exactly as the page writes it.
            const MhtResource* picture = archive->Find(m.captured(1).toStdString());
            ASSERT_NE(picture, nullptr) << m.captured(1).toStdString();
            EXPECT_EQ(picture->mimeType, "image/png") << m.captured(1).toStdString();
        }
        // At least five pictures, so an archive that lost most of them fails.
        EXPECT_GE(pictures, 5);

        static const QRegularExpression anchor(
            QString::fromLatin1(R"re(<a\s[^>]*name="([^"]+)")re"));
        QSet<QString> anchors;
        for (const QRegularExpressionMatch& m : anchor.globalMatch(page)) {
            anchors.insert(m.captured(1));
        }
        // Only in-page links, starting with #, are checked against the named anchors gathered
        // above.
        static const QRegularExpression link(QString::fromLatin1(R"re(href="#([^"]+)")re"));
        for (const QRegularExpressionMatch& m : link.globalMatch(page)) {
            EXPECT_TRUE(anchors.contains(m.captured(1))) << m.captured(1).toStdString();
        }
    }
}

} // namespace
