// The yardstick for the program's start-up: a bare Qt main window with a
// menu, a toolbar and a table, gone after its first paint. Started the same
// way as `quorvel --quit-after-show` by scripts/measure-startup.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    QToolBar* tools = window.addToolBar(QStringLiteral("Tools"));
    for (const char* name : {"Open", "Save", "Export", "Print", "Exit"}) {
        QAction* action = file->addAction(QString::fromLatin1(name));
        tools->addAction(action);
    }
    auto* table = new QTableWidget(200, 8, &window);
    window.setCentralWidget(table);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(1024, 720);
    window.show();
    window.repaint();
    QTimer::singleShot(0, &application, [] { QApplication::exit(0); });
    return QApplication::exec();
}
