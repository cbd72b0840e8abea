#pragma once

#include "analysis/RunStats.h"
#include "analysis/StatsTable.h"

#include <cstdint>
#include <string>
#include <vector>

class RecordBrowser;

// Where a report's record came from and when the report is made; what the
// record itself cannot say.
struct ReportSource
{
    std::string fileName;    // the record file's name as the reader knows it (no folder)
    std::string sha256;      // of the file's bytes, 64 lower-case hex digits
    std::int64_t madeAt = 0; // seconds since 1970 UTC
    std::string programVersion = "1.0.0"; // the program that makes the report
};

struct ReportField
{
    std::string label;
    std::string value;
};

// A table as the report prints it: one line per row, cells already text.
struct ReportTable
{
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> weights; // relative column widths, one per header cell
};

enum class ReportVerdict
{
    Pass,      // every limit in force held over the range
    Fail,      // at least one excursion
    NoLimits,  // samples, but no limit to judge them against
    NoSamples, // the range holds no samples
};

// Every text of a report but the sample list, in the current edition. Times
// are the computer's local time in ISO 8601, which the time-zone field names.
struct ReportContent
{
    std::string title;
    std::vector<ReportField> header; // page 1, in order
    std::string timeZone;            // "Europe/Berlin, UTC+01:00"
    ReportVerdict verdict = ReportVerdict::NoSamples;
    std::string verdictText;  // "PASS", "FAIL", or why there is none
    std::string verdictBasis; // which limits it was judged against; empty without limits
    ReportTable verdictTable; // one row per limit: channel, limit, result
    ReportTable statistics;   // empty rows for an empty range
    ReportTable excursions;   // one row per limit of a shown channel
    ReportTable parameters;
};

// The browser must hold the record with its range selected; `stats` must be
// that range's statistics. Never fails: an unknown model or an empty range
// gives the fields it can and "none" texts for the rest.
ReportVerdict VerdictOf(const RunStats& stats);

ReportContent BuildReportContent(const RecordBrowser& browser, const RunStats& stats,
                                 const ReportSource& source);

// The computer's time-zone name and its UTC offset at `atUtc`:
// "Europe/Berlin, UTC+01:00". The name is TZ when set, else the system's.
std::string TimeZoneText(std::int64_t atUtc);
