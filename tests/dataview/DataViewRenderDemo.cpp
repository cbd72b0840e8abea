// Renders the page with records of several models in each arrangement to
// PNG files for a look by eye, at the page's minimum size and at 1000, 1400
// and 1600 pixels wide:
//   dataview_render_demo <folder> [zh]
#include "dataview/CDataView.h"
#include "model/Texts.h"
#include "tests/dataview/PageRecords.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QRadioButton>
#include <QTest>
#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    // A second argument of "zh" selects the Chinese edition; anything else, or none, gives
    // English.
    const bool chinese = argc > 2 && std::string_view(argv[2]) == "zh";
    SetEdition(chinese ? Edition::Chinese : Edition::English);
    QApplication app(argc, argv);
    // Without a folder argument, the images go to the current directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(folder);
    // One temporary file is written again for each model and removed at the end; an early return
    // leaves it behind.
    const std::filesystem::path recordPath =
        std::filesystem::temp_directory_path() / "quorvel-render-demo.LQRec";

    struct Arrangement
    {
        const char* name;
        int radio;
        bool list;
    };
    const Arrangement arrangements[] = {{"horizontal", CDataView::IdHorizontal, true},
                                        {"vertical", CDataView::IdVertical, true},
                                        {"trend", CDataView::IdHorizontal, false}};
    for (int model : {1, 5, 6, 7}) {
        TestRecord record;
        if (!WriteAndDecode(model, 600, recordPath, record, 5)) {
            std::fprintf(stderr, "cannot write a record of model %d\n", model);
            return 1;
        }
        for (const Arrangement& a : arrangements) {
            for (const int width : {0, 1000, 1400, 1600}) {
                // A new view is made for each image, so no size or setting carries over from the
                // previous one.
                CDataView view;
                // Width 0 stands for the smallest size the page allows.
                view.resize(width == 0 ? view.minimumSize() : QSize(width, width * 9 / 16));
                view.show();
                view.LoadRecord(record);
                // The arrangement radio buttons and the list check box are found by object names
                // equal to their id numbers.
                view.findChild<QRadioButton*>(QString::number(a.radio))->click();
                QCheckBox* list =
                    view.findChild<QCheckBox*>(QString::number(CDataView::IdShowList));
                // click toggles the box, so it is clicked only when its state differs from the
                // wanted one.
                if (list->isChecked() != a.list) {
                    list->click();
                }
                // A short wait lets layout and painting settle before the grab.
                QTest::qWait(30);
                // For model 5, the trend arrangement at the least size in Chinese, this gives
                // dataview-model5-trend-min-zh.png.
                const QString file =
                    QStringLiteral("%1/dataview-model%2-%3-%4%5.png")
                        .arg(folder)
                        .arg(model)
                        .arg(QString::fromLatin1(a.name))
                        .arg(width == 0 ? QStringLiteral("min") : QString::number(width))
                        .arg(chinese ? QStringLiteral("-zh") : QString());
                if (!view.grab().save(file)) {
                    std::fprintf(stderr, "cannot save %s\n", qPrintable(file));
                    return 1;
                }
            }
        }
    }
    std::filesystem::remove(recordPath);
    return 0;
}
