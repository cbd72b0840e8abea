#include "CliContext.h"
#include "Commands.h"
#include "Texts.h"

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
    return action ? action() : 0;
}
