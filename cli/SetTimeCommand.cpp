#include "cli/DeviceCli.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <ctime>

namespace {

// UTC = local time + bias, in minutes, as the instruments with a local clock
// expect it.
std::int16_t LocalZoneBias()
{
    const std::time_t now = std::time(nullptr);
    const CivilTime local = LocalTimeOf(now);
    return static_cast<std::int16_t>((now - CivilToSeconds(local)) / 60);
}

int RunSetTime(const CliContext& context)
{
    CliDeviceSession session(context);
    if (!session.Ready() || !session.Connect()) {
        return 1;
    }
    session.State().TzBiasMinutes = LocalZoneBias();
    const int warningsBefore = session.Ui().warnings;
    const CommandResult result = session.Controller().OnSetTime();
    if (result == CommandResult::Failed && session.Ui().warnings == warningsBefore) {
        PrintError(std::string(Text(TextId::DeviceCliStatusFailed)));
    }
    return result == CommandResult::Done ? 0 : 1;
}

} // namespace

void AddSetTimeCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    CLI::App* setTime =
        app.add_subcommand("set-time", "Set the instrument's clock to this computer's time");
    setTime->fallthrough(); // global options may follow the verb
    setTime->callback([&context, &action] { action = [&context] { return RunSetTime(context); }; });
}
