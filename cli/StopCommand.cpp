#include "cli/DeviceCli.h"
#include "model/Texts.h"

#include <iostream>

namespace {

int RunStop(const CliContext& context)
{
    CliDeviceSession session(context);
    if (!session.Ready() || !session.Connect()) {
        return 1;
    }
    const int warningsBefore = session.Ui().warnings;
    const CommandResult result = session.Controller().OnStopRecording();
    switch (result) {
    case CommandResult::Done:
        std::cout << Text(TextId::DeviceCliStopped) << '\n';
        return 0;
    case CommandResult::Cancelled:
        if (session.Ui().warnings == warningsBefore) {
            PrintError(std::string(Text(TextId::DeviceCliCancelled)));
        }
        return 1;
    default:
        if (session.Ui().warnings == warningsBefore) {
            PrintError(std::string(Text(TextId::DeviceCliStopFailed)));
        }
        return 1;
    }
}

} // namespace

void AddStopCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    CLI::App* stop = app.add_subcommand("stop", "Stop the instrument's recording");
    stop->fallthrough(); // global options may follow the verb
    stop->callback([&context, &action] { action = [&context] { return RunStop(context); }; });
}
