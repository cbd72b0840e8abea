#pragma once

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

// "SN:%s Test Name:%s " and the status line built on it.
std::string TitleText(const std::string& serial, const std::string& testName);
std::string StatusText(const std::string& title, int totalRecords, const std::string& rangeText,
                       int shownRecords);
