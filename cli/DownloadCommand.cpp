#include "cli/DeviceCli.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

#include <iostream>
#include <memory>

namespace {

int RunDownload(const CliContext& context, const std::string& output)
{
    CliDeviceSession session(context);
    if (!session.Ready() || !session.Connect()) {
        return 1;
    }
    CliDeviceUi& ui = session.Ui();
    ui.savePath = output;
    DeviceController& controller = session.Controller();
    const int warningsBefore = ui.warnings;

    CommandResult result = controller.OnDataDownload();
    TextId failure = TextId::DeviceCliStatusFailed;
    if (result == CommandResult::Done) {
        failure = TextId::DeviceCliParamsFailed; // the only silent failure of the worker
        // No event loop here: timer 3 fires at once and its posted worker runs.
        controller.OnTimer(TimerDownload);
        result = ui.recvPosted ? controller.OnRecvTestData() : CommandResult::Failed;
    }
    switch (result) {
    case CommandResult::Done:
        std::cout << FormatPrintf(Text(TextId::DeviceCliSaved).data(),
                                  session.State().CurrentRecord.SampleCount(), output.c_str())
                  << '\n';
        return 0;
    case CommandResult::Cancelled:
        if (ui.warnings == warningsBefore) {
            PrintError(std::string(Text(TextId::DeviceCliCancelled)));
        }
        return 1;
    default:
        if (ui.warnings == warningsBefore) {
            PrintError(std::string(Text(failure)));
        }
        return 1;
    }
}

} // namespace

void AddDownloadCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    auto output = std::make_shared<std::string>();
    CLI::App* download =
        app.add_subcommand("download", "Download the recorded run into a record file");
    download->fallthrough(); // global options may follow the verb
    download->add_option("-o,--output", *output, "Record file to write (.LQRec)")->required();
    download->callback([&context, &action, output] {
        action = [&context, output] { return RunDownload(context, *output); };
    });
}
