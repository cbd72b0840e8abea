#include "cli/DeviceCli.h"
#include "model/Texts.h"

#include <iostream>

namespace {

int RunList(const CliContext& context)
{
    CliDeviceSession session(context);
    if (!session.Ready()) {
        return 1;
    }
    DeviceLink& link = session.Link();
    link.Scan();
    if (link.DeviceList.empty()) {
        PrintError(std::string(Text(TextId::DeviceNotFound)));
        return 1;
    }
    int position = 1;
    for (const DeviceEntry& entry : link.DeviceList) {
        // The USB serial number tells apart two instruments of one model; a
        // dash keeps the columns when the device reports none.
        std::cout << position++ << "  " << entry.product << "  " << ModelNameOf(entry.product)
                  << "  S/N " << (entry.serial.empty() ? "-" : entry.serial) << "  " << entry.path
                  << '\n';
    }
    return 0;
}

} // namespace

void AddListCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    CLI::App* list = app.add_subcommand("list", "List the attached instruments");
    list->fallthrough(); // global options may follow the verb
    list->callback([&context, &action] { action = [&context] { return RunList(context); }; });
}
