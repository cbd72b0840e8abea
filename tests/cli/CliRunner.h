#pragma once

#include <string>
#include <vector>

// Runs the built quorvel-cli with arguments and collects what it printed.
// `env` holds "NAME=value" entries added to (or replacing) the inherited ones.
struct CliResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

CliResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
