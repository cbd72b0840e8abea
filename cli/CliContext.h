#pragma once

#include <functional>
#include <string>

// Options given before the verb; every verb reads them.
struct CliContext
{
    std::string edition = "en";
    std::string simulate;        // product strings of simulated instruments, comma-separated
    std::string simulateControl; // file of commands for the simulated instruments, or empty
    int device = 0;              // 1-based position in the instrument list; 0 = not chosen
    bool yes = false;            // answer every question with OK
    std::string catalogue;       // record library setting (file or URL); empty: the default
};

// Prints one line on stderr; the caller returns a non-zero exit code.
void PrintError(const std::string& message);

// What the chosen verb does once every option is parsed and the edition set;
// returns the exit code.
using CliAction = std::function<int()>;
