// Renders the Library view over a small catalogue to PNG files, for a look by
// eye: library_view_render_demo <folder> [zh]
#include "catalogue/widgets/CatalogueSettingsDialog.h"
#include "catalogue/widgets/LibraryView.h"
#include "model/Texts.h"
#include "tests/catalogue/RecordFixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    const bool zh = argc > 2 && QString(argv[2]) == "zh";
    SetEdition(zh ? Edition::Chinese : Edition::English);
    const std::filesystem::path out = argv[1];
    const std::filesystem::path work = out / (zh ? "library-zh" : "library-en");
    std::filesystem::remove_all(work);
    const char* serials[] = {"K100", "K101", "F200", "F201", "C300"};
    for (int i = 0; i < 10; ++i) {
        WriteRecord(work / "records" / ("run" + std::to_string(i) + ".LQRec"),
                    {.model = 1 + i % 7,
                     .samples = 20 + 30 * i,
                     .seed = i,
                     .serial = serials[i % 5],
                     .start = 1700000000u + static_cast<std::uint32_t>(i) * 86400u * 3,
                     .crossLimits = i % 3 == 0});
    }
    WriteBytes(work / "records" / "broken.LQRec", "not a record");
    LibraryView view(QString::fromStdString((work / "catalogue.sqlite").string()));
    view.resize(1100, 420);
    view.show();
    view.AddFolders({QString::fromStdString((work / "records").string())});
    QElapsedTimer timer;
    timer.start();
    while (view.Busy() && timer.elapsed() < 10000) {
        QTest::qWait(20);
    }
    const QString prefix =
        QString::fromStdString(out.string()) + (zh ? "/library-zh" : "/library-en");
    view.grab().save(prefix + ".png");
    view.SearchBox()->setText("K10");
    QTest::qWait(400);
    view.grab().save(prefix + "-search.png");

    // The settings dialog: this computer, then a shared server that refuses.
    CatalogueSettingsDialog local(view.Setting());
    local.show();
    local.TestConnection();
    timer.restart();
    while (local.Testing() && timer.elapsed() < 10000) {
        QTest::qWait(20);
    }
    local.grab().save(prefix + "-settings-local.png");
    CatalogueSettingsDialog shared("postgresql://lab:secret@127.0.0.1:1/records");
    shared.show();
    shared.TestConnection();
    timer.restart();
    while (shared.Testing() && timer.elapsed() < 10000) {
        QTest::qWait(20);
    }
    shared.grab().save(prefix + "-settings-shared.png");
    view.Reopen(QStringLiteral("postgresql://lab:secret@127.0.0.1:1/records"));
    QTest::qWait(50);
    view.grab().save(prefix + "-unavailable.png");
    return 0;
}
