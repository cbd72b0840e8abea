#pragma once

#include <functional>
#include <string>

// Options given before the verb; every verb reads them.
struct CliContext
{
    std::string edition = "en";
};

// Prints one line on stderr; the caller returns a non-zero exit code.
void PrintError(const std::string& message);

// What the chosen verb does once every option is parsed and the edition set;
// returns the exit code.
using CliAction = std::function<int()>;
