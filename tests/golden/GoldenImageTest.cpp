// The panel and the chart of every model, drawn now, against the images kept
// beside this test. Set QUORVEL_GOLDEN_WRITE=1 to write new images after a
// deliberate change of the drawing, and look at them before committing.
#include "chart/widgets/CTrendWave.h"
#include "dataview/CDataView.h"
#include "live/PanelGeometry.h"
#include "live/PanelImage.h"
#include "model/Texts.h"
#include "tests/common/UtcQtApplication.h"
#include "tests/dataview/PageRecords.h"
#include "tests/live/PanelReadings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sample times must read the same on every machine.
[[maybe_unused]] const ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new UtcQtApplicationEnvironment);

bool Writing()
{
    const char* flag = std::getenv("QUORVEL_GOLDEN_WRITE");
    return flag != nullptr && *flag != '\0' && *flag != '0';
}

// Compares with the kept image, or keeps this one when writing. Names the
// first differing pixel so a failure says where to look.
void ExpectMatchesGolden(const QImage& drawn, const QString& name)
{
    const QString path = QDir(QStringLiteral(QUORVEL_GOLDEN_DIR)).filePath(name + ".png");
    const QImage image = drawn.convertToFormat(QImage::Format_RGB32);
    if (Writing()) {
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        return;
    }
    const QImage kept = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(kept.isNull()) << "no kept image " << path.toStdString();
    ASSERT_EQ(kept.size(), image.size()) << name.toStdString();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (kept.pixel(x, y) != image.pixel(x, y)) {
                image.save(QDir::temp().filePath(name + "-drawn.png"));
                FAIL() << name.toStdString() << " differs first at (" << x << ", " << y
                       << "); the drawn image is in the temporary folder";
            }
        }
    }
}

class GoldenImageTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { SetEdition(Edition::English); }
};

TEST_P(GoldenImageTest, PanelIsUnchanged)
{
    const int model = GetParam();
    QImage image(kPanelWidth, PanelHeightFor(model), QImage::Format_ARGB32_Premultiplied);
    RenderPanel(image, PanelReadings(), PanelState{model, true, true});
    ExpectMatchesGolden(image, QString("panel_model%1").arg(model));
}

TEST_P(GoldenImageTest, ChartIsUnchangedInEveryArrangement)
{
    const int model = GetParam();
    const fs::path dir =
        fs::temp_directory_path() / ("quorvel-golden-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "golden.LQRec";
    CDataView view;
    view.SetHost({.trendPos = [] { return 0; },
                  .setTrendPos = [](int) {},
                  .dataFolder = [dir] { return QString::fromStdString(dir.string()); },
                  .recordPath = [file] { return QString::fromStdString(file.string()); },
                  .now = [] { return std::int64_t{1387620000}; }});
    view.resize(1200, 720);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    TestRecord record;
    ASSERT_TRUE(WriteAndDecode(model, 300, file, record));
    view.LoadRecord(record);
    // Every channel the model has, so each curve and scale is compared.
    for (int k = 0; k < CDataView::kChannelBoxes; ++k) {
        QCheckBox* box = view.ChannelBox(k);
        if (box->isVisible() && !box->isChecked()) {
            box->click();
        }
    }
    QApplication::processEvents();
    ExpectMatchesGolden(view.Chart()->grab().toImage(), QString("chart_model%1").arg(model));

    auto* vertical = view.findChild<QRadioButton*>(QString::number(CDataView::IdVertical));
    ASSERT_NE(vertical, nullptr);
    vertical->click();
    QApplication::processEvents();
    ExpectMatchesGolden(view.Chart()->grab().toImage(),
                        QString("chart_model%1_vertical").arg(model));

    // The chart alone stacks its channels, each pane with its own scale.
    auto* showList = view.findChild<QCheckBox*>(QString::number(CDataView::IdShowList));
    ASSERT_NE(showList, nullptr);
    showList->click();
    QApplication::processEvents();
    ExpectMatchesGolden(view.Chart()->grab().toImage(),
                        QString("chart_model%1_stacked").arg(model));
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EveryModel, GoldenImageTest, ::testing::Range(1, 8));

} // namespace
