#pragma once

#include "browser/RecordSession.h"
#include "display/BrowseRange.h"

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

// The range options of the verbs that read a record: the Browse panel's
// choices on the command line. Without any of them the whole record counts.
struct RangeOptions
{
    int days = 0;     // --days N, 1..300
    int months = 0;   // --months N, 1..30
    std::string from; // --from YYYY-MM-DD, with --to
    std::string to;
};

// Declares the options on a verb; `options` must outlive the parse.
void AddRangeOptions(CLI::App& verb, RangeOptions& options);

// The Browse panel's input for the options. For a date that is not a real
// day it prints why on stderr and returns nothing (the caller exits with 2).
std::optional<BrowseInput> BrowseInputOf(const RangeOptions& options);

// Opens the record file at `path` in the session for a verb (a truncated
// record gets its warning line) and selects the range exactly as the Data
// View's Browse button does ("now" is the computer's clock). False, after
// saying why on stderr, when the file is not a record (the caller exits with 1).
bool OpenRecordForCli(RecordSession& session, const std::string& path, const BrowseInput& input);
