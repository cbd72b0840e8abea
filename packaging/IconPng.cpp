// Renders the program's SVG icon into the PNG sizes of the hicolor icon theme:
//   quorvel_iconpng ICON.svg OUTDIR SIZE...
// writes OUTDIR/SIZExSIZE/apps/<icon name>.png for each size.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>

namespace {

bool RenderOne(const QString& svg, const QString& outDir, int size)
{
    QImageReader reader(svg, "svg");
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "quorvel_iconpng: %s: %s\n", qPrintable(svg),
                     qPrintable(reader.errorString()));
        return false;
    }
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
    const QString target =
        folder + u'/' + QFileInfo(svg).completeBaseName() + QStringLiteral(".png");
    if (!QDir().mkpath(folder) || !image.save(target, "PNG")) {
        std::fprintf(stderr, "quorvel_iconpng: cannot write %s\n", qPrintable(target));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // No window is shown; the offscreen platform keeps the build free of a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: quorvel_iconpng ICON.svg OUTDIR SIZE...\n");
        return 2;
    }
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size <= 0 || !RenderOne(args[1], args[2], size)) {
            return 1;
        }
    }
    return 0;
}
