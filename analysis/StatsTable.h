#pragma once

#include "analysis/RunStats.h"

#include <cstdint>
#include <string>
#include <vector>

// The statistics as the Statistics panel and the CLI's table show them: one
// row per channel, texts in the current edition, times as the record list
// writes them. An absent figure shows as the catalogue's "none" text.
struct StatsTable
{
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};
StatsTable BuildStatsTable(const RunStats& stats);

// Tab-separated, one line per row after the header, each line ending in "\n".
std::string StatsTableTsv(const StatsTable& table);

// One line per limit of every channel: its events, time out, longest event
// and first and last start.
std::vector<std::string> LimitLines(const RunStats& stats);

// "H:MM:SS"; the hours grow past 24 as needed.
std::string FormatDuration(std::int64_t seconds);
