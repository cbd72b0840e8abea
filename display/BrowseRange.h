#pragma once

#include "model/TestRecord.h"

#include <cstdint>
#include <string>

// The choices of the "Browse" panel.
enum class BrowseMode
{
    All,
    ForwardDays,
    ForwardMonths,
    FromTo
};

struct BrowseInput
{
    BrowseMode mode = BrowseMode::All;
    int daysBack = 1;            // 1..300
    int monthsBack = 1;          // 1..30
    std::int64_t rangeStart = 0; // date pickers, seconds since 1970 (only their local date counts)
    std::int64_t rangeEnd = 0;
};

// The time range to show and the text that names it. from and to are -1
// for "All".
struct BrowseRange
{
    std::int64_t from = -1;
    std::int64_t to = -1;
    std::string text;
};

BrowseRange BrowseAll();
BrowseRange BrowseForwardDays(std::int64_t now, int daysBack);
// Same local day and time of day months back; a day the target month lacks
// rolls over into the following month.
BrowseRange BrowseForwardMonths(std::int64_t now, int monthsBack);
// Whole local days: the first instant of start's date to the last instant of
// end's date, so a day on which the clock goes back keeps its repeated hour and
// a day whose midnight never happens still starts where the day does.
BrowseRange BrowseFromTo(std::int64_t rangeStart, std::int64_t rangeEnd);
BrowseRange Browse(const BrowseInput& input, std::int64_t now);

// The From and To pickers of a newly shown record: the times of its first and
// last sample (only their local dates count), so "From" starts on the record
// rather than on today; `now` for both when it holds no sample.
struct RecordDays
{
    std::int64_t first = 0;
    std::int64_t last = 0;
};
RecordDays RecordDaysOf(const TestRecord& record, std::int64_t now);

// What the list and the chart say in place of rows and axes when the range
// holds no sample: the span the record does cover, so the reader knows where
// to look.
std::string NoSamplesText(const TestRecord& record);

// "SN:%s Test Name:%s " and the status line built on it.
std::string TitleText(const std::string& serial, const std::string& testName);
std::string StatusText(const std::string& title, int totalRecords, const std::string& rangeText,
                       int shownRecords);
