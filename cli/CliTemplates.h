#pragma once

#include "live/ParamTemplate.h"

#include <filesystem>
#include <optional>
#include <string>

// Where the user's parameter templates are kept: "templates" beside the
// default catalogue (the user's data folder), shared with the program.
std::filesystem::path TemplatesFolder();

// The template a command line names: a file, or else the name of a saved
// template. Nothing, with the cause printed (the file and, for a template
// that does not parse, the field), when it cannot be used.
std::optional<ParsedTemplate> LoadTemplateArgument(const std::string& argument);

// The running number {n} stands for next: one above the last one used, kept
// in the templates folder; 1 the first time.
long long NextRunningNumber();
// Keeps `number` as the last one used; why not, empty when it was kept.
std::string KeepRunningNumber(long long number);
