#include "cli/CliContext.h"
#include "cli/Commands.h"
#include "diag/Log.h"
#include "model/Texts.h"

#include <CLI/CLI.hpp>
#include <iostream>

void PrintError(const std::string& message)
{
    std::cerr << "quorvel-cli: " << message << '\n';
}

int main(int argc, char** argv)
{
    CLI::App app{"Quorvel command-line tool: read record files and talk to the data loggers"};
    app.require_subcommand(1);
    CliContext context;
    app.add_option("--edition", context.edition, "Language edition of the texts: en or zh")
        ->check(CLI::IsMember({"en", "zh"}));
    bool verbose = false;
    app.add_flag("--verbose", verbose,
                 "Log why exchanges with the instrument fail, on standard error and in "
                 "~/.local/state/quorvel/quorvel.log (also QUORVEL_LOG=1)");

    CliAction action;
    AddInfoCommand(app, context, action);
    AddDeviceCommands(app, context, action);
    AddExportCommand(app, context, action);
    AddHelpCommand(app, context, action);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    SetEdition(context.edition == "zh" ? Edition::Chinese : Edition::English);
    diag::Configure(verbose);
    return action ? action() : 0;
}
