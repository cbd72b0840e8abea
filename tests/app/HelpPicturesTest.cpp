// Help pictures: shown large enough to read, the full image one click away.
#include "app/HelpView.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(HelpPicturesTest, PicturesAreCappedAndLinked)
{
    const auto widths = [](const QString& source) {
        return source == QStringLiteral("big.png") ? 1000 : source == "small.png" ? 300 : 0;
    };
    const QString html = QStringLiteral("<p><img src=\"big.png\" width=\"640\"></p>"
                                        "<p><img src=\"small.png\"></p><img src=\"gone.png\">");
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
    QImage shot(1000, 700, QImage::Format_RGB32);
    shot.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(shot.save(&buffer, "PNG"));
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
    view.setSource(QUrl(QStringLiteral("quorvel-picture:live.png")));
    EXPECT_EQ(view.source(), page) << "the help stays where it was";
    auto* picture = view.findChild<QDialog*>(QStringLiteral("HelpPicture"));
    ASSERT_NE(picture, nullptr);
    const QLabel* label = picture->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->pixmap().size(), QSize(1000, 700));
    picture->close();
}

} // namespace
