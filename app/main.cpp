// The program: the English edition, or the Chinese one when built with
// QUORVEL_CHINESE_EDITION.
#include "app/CommandLine.h"
#include "app/LQ310App.h"
#include "app/PlatformTexts.h"
#include "diag/Log.h"
#include "model/TextFormat.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
#ifdef QUORVEL_CHINESE_EDITION
    SetEdition(Edition::Chinese);
#else
    SetEdition(Edition::English);
#endif
    PrepareEditionLocale();

    // From argv, not arguments(): a record's name need not be UTF-8.
    QStringList arguments = ArgumentsFromArgv(argc, argv);
    // The usage names the program as it was started: quorvel or quorvel-zh.
    const QString program = QFileInfo(arguments.takeFirst()).fileName();
    const QString usage = QTextArgs(TextId::AppUsage, {program});
    // Asked before the display is opened, so a machine without one can still
    // say how to start the program. Qt's own options (-platform ...) are not
    // known yet; a line this reading refuses is read again once Qt took them.
    if (const CommandLine early = ParseCommandLine(arguments); early.ok && early.help) {
        std::printf("%s\n", qPrintable(usage));
        return 0;
    }

    QApplication application(argc, argv);
    InstallPlatformTexts(application);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(CurrentEdition() == Edition::Chinese
                                          ? QStringLiteral("Norvant/LQ_CHN")
                                          : QStringLiteral("Norvant/LQ_ENU"));
    // Ties the window to its menu entry on desktops that ask (Wayland docks).
    QGuiApplication::setDesktopFileName(CurrentEdition() == Edition::Chinese
                                            ? QStringLiteral("quorvel-zh")
                                            : QStringLiteral("quorvel"));

    arguments = ArgumentsFromArgv(argc, argv);
    arguments.removeFirst();
    const CommandLine commandLine = ParseCommandLine(arguments);
    if (commandLine.help) {
        std::printf("%s\n", qPrintable(usage));
        return 0;
    }
    if (!commandLine.ok) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(commandLine.error), qPrintable(usage));
        return 2;
    }
    diag::Configure(commandLine.verbose);

    // A product the family does not know ("LQ999") is still an instrument the
    // program must cope with; only names that are not instruments are refused.
    for (const QString& product : commandLine.simulate) {
        if (!product.startsWith(QStringLiteral("LQ"))) {
            std::fprintf(stderr, "%s\n",
                         FormatPrintf(Text(TextId::DeviceCliUnknownSimulated).data(),
                                      product.toUtf8().constData())
                             .c_str());
            return 2;
        }
    }

    CLQ310App app;
    if (!app.Show(commandLine)) {
        return 1;
    }
    if (commandLine.quitAfterShow) {
        // The start-up measurement ends at the first paint, which Show() made,
        // and one turn of the event loop, as its yardstick's does; nothing is
        // saved, and what waits for FinishStart() is not counted.
        QTimer::singleShot(0, &application, [] { QApplication::exit(0); });
        return QApplication::exec();
    }
    // After the first paint has reached the screen: what the window does not
    // show yet (the other pages, the library, the device thread).
    QTimer::singleShot(0, &application, [&app] { app.FinishStart(); });
    QApplication::setQuitOnLastWindowClosed(true);
    const int status = QApplication::exec();
    app.Exit();
    return status;
}
