#pragma once

#include "CliContext.h"

#include <CLI/CLI.hpp>

// `info FILE`: what a record file holds, as the parameter list shows it.
void AddInfoCommand(CLI::App& app, CliContext& context, CliAction& action);
