/*
 * Declares the registration functions of the command-line verbs. Each one adds its options to app
 * and, through its callback, sets action to what runs once parsing is done; context carries the
 * global options they share.
 */
#pragma once

#include "cli/CliContext.h"

#include <CLI/CLI.hpp>

// Every verb registers itself here; main() calls each in turn.
void AddInfoCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddExportCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddStatsCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddStudyCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddReportCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddLibraryCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddVerifyCommand(CLI::App& app, CliContext& context, CliAction& action);
// Also adds the global instrument options, among them --simulate, --device and --yes.
void AddDeviceCommands(CLI::App& app, CliContext& context, CliAction& action);
void AddAuditCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddSignCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddServeCommand(CLI::App& app, CliContext& context, CliAction& action);
// Registered last: it describes every verb registered before it.
void AddHelpCommand(CLI::App& app, CliContext& context, CliAction& action);
