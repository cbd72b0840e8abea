// Renders the live view connected to simulated instruments and the Set
// Parameters dialog into PNG files for a look by eye: live_render_demo <folder>
#include "live/CSetParamDlg.h"
#include "model/Texts.h"
#include "tests/live/LiveFixture.h"

#include <QApplication>
#include <QDir>

namespace {

void RenderModel(const QString& folder, const std::string& product)
{
    LiveRig rig(product);
    SimulatedInstrument& meter = rig.Meter();
    // A violated low limit shows as an inverted cell.
    meter.Setting.AlarmLow = 700; // 30 degrees
    meter.Setting.UnitFlags = product == "LQ4720" ? 0x10 : 0;
    rig.view.show();
    rig.controller->OnConnect();
    rig.controller->OnRefresh();
    rig.view.UpdataControl();
    const int model = meter.Model();
    rig.view.grab().save(QDir(folder).filePath(QString("live_model%1.png").arg(model)));

    CSetParamDlg dialog(model, -480);
    dialog.SetMessageSink([](const QString&, bool) {});
    dialog.Param = rig.state.TestCtrl.SettingParam;
    dialog.show();
    dialog.grab().save(QDir(folder).filePath(QString("setparam_model%1.png").arg(model)));

    rig.controller->OnDisconnect();
    rig.view.grab().save(QDir(folder).filePath(QString("live_model%1_off.png").arg(model)));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("zh")) {
        SetEdition(Edition::Chinese);
    }
    for (const char* product : {"LQ310", "LQ4720", "LQ535", "LQ6000"}) {
        RenderModel(folder, product);
    }
    return 0;
}
