/*
 * Checks QtCanvas drawing onto an image the caller passes to Begin: filled rectangles leave out
 * their right and bottom edges, lines leave out their end pixel, pen styles are kept, drawing an
 * XOR twice restores the image, and fonts come from the maker given to the constructor.
 */
#include "qtcommon/QtCanvas.h"

#include <gtest/gtest.h>

namespace {

constexpr ChartColor kRed = ChartRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

QImage WhiteImage()
{
    // A 40 × 30 white RGB32 image gives the pixel checks a known background.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The reading display draws through the same canvas onto an image it owns:
// pen styles, end pixels and XOR must behave there as on the chart's image.
TEST(QtCanvasTest, DrawsOnTheCallersImageAsOnItsOwn)
{
    QImage image = WhiteImage();
    QtCanvas canvas;
    ASSERT_TRUE(canvas.Begin(image));
    // Pixel (6, 6) stays white, so the rectangle covers 2 to 5 in each direction.
    canvas.FillRect({2, 2, 6, 6}, kRed);
    canvas.Line({0, 10}, {10, 10}, ChartPen{kRed, 1, ChartPenStyle::Solid});
    canvas.Line({0, 12}, {30, 12}, ChartPen{kRed, 1, ChartPenStyle::Dash});
    canvas.Line({0, 14}, {30, 14}, ChartPen{kRed, 1, ChartPenStyle::Null});
    canvas.End();

    EXPECT_TRUE(canvas.Image().isNull()) << "the canvas's own image is left alone";
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(6, 6), kWhite) << "right and bottom are exclusive";
    EXPECT_EQ(image.pixel(9, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(10, 10), kWhite) << "a line leaves out its end pixel";
    // The dash check counts white pixels on row 12; some but not all 30 must be gaps.
    int dashGaps = 0;
    for (int x = 0; x < 30; ++x) {
        dashGaps += image.pixel(x, 12) == kWhite ? 1 : 0;
        EXPECT_EQ(image.pixel(x, 14), kWhite) << "a null pen draws nothing, x " << x;
    }
    EXPECT_GT(dashGaps, 0) << "the dash style is kept";
    EXPECT_LT(dashGaps, 30);
}

TEST(QtCanvasTest, XorTwiceOnTheCallersImageRestoresIt)
{
    QImage image = WhiteImage();
    QtCanvas canvas;
    ASSERT_TRUE(canvas.Begin(image));
    canvas.FillRect({5, 5, 25, 20}, kRed);
    canvas.End();
    const QImage before = image.copy();

    // Each pixel on the three lines is XORed once per call, so a second call restores it. The
    // first two lines go straight into the image, and the third is drawn through the painter.
    const auto cross = [&] {
        ASSERT_TRUE(canvas.Begin(image));
        canvas.XorLine({20, 0}, {20, 30}, ChartRgb(255, 255, 255)); // in place
        canvas.XorLine({39, 8}, {0, 8}, ChartRgb(255, 255, 255));   // in place, leftwards
        canvas.XorLine({0, 0}, {30, 29}, ChartRgb(0, 255, 255));    // through the painter
        canvas.End();
    };
    cross();
    // At (20, 2), outside the red fill, white XOR white gives black; at (20, 10), red XOR white
    // gives cyan.
    EXPECT_EQ(image.pixel(20, 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(20, 10), qRgb(0, 255, 255));
    EXPECT_NE(image, before);
    cross();
    EXPECT_EQ(image, before);
}

TEST(QtCanvasTest, TextUsesTheGivenFontMaker)
{
    // A static counter lets a lambda without captures count its calls; each SetFont makes one
    // font, so two calls give two.
    static int made = 0;
    const auto maker = [](const ChartFont& font) {
        ++made;
        QFont q;
        q.setPixelSize(font.charHeight);
        return q;
    };
    QImage image = WhiteImage();
    QtCanvas canvas(maker);
    ASSERT_TRUE(canvas.Begin(image));
    canvas.SetFont(ChartFont{"Any", 400, 7, 20});
    const int wide = canvas.TextWidth("MMMM");
    canvas.SetFont(ChartFont{"Any", 400, 7, 10});
    EXPECT_EQ(made, 2);
    EXPECT_LT(canvas.TextWidth("MMMM"), wide);
    // Empty text measures zero.
    EXPECT_EQ(canvas.TextWidth(""), 0);
}

} // namespace
