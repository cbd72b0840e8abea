/*
 * Builds the time window and caption for the record browser. Each mode becomes a from/to pair of
 * epoch seconds plus a localized description. Day and month bounds are worked out in local civil
 * time, so they follow the local zone. Browse picks the builder from the input mode, and it falls
 * back to the unbounded range for All and for any value the switch does not list. TitleText and
 * StatusText only fill the localized format strings.
 */
#include "browser/BrowseRange.h"

#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

namespace {

// Fixed 24-hour blocks: BrowseForwardDays counts back this many seconds per day, not local
// calendar days.
constexpr std::int64_t kSecondsPerDay = 86400;

std::string DateText(std::int64_t t)
{
    return FormatLocalTime(t, Text(TextId::BrowserRangeDateFormat));
}

// Keeps the local date of t and replaces only its time of day, then converts that local moment
// back to epoch seconds.
std::int64_t LocalDayAt(std::int64_t t, int hour, int minute, int second)
{
    CivilTime local = LocalTimeOf(t);
    local.hour = hour;
    local.minute = minute;
    local.second = second;
    return LocalToUtc(local);
}

} // namespace

BrowseRange BrowseAll()
{
    // Both bounds set to -1 mark a range with no limit on either side.
    return {-1, -1, std::string(Text(TextId::BrowserRangeAll))};
}

BrowseRange BrowseForwardDays(std::int64_t now, int daysBack)
{
    BrowseRange range;
    // For example, daysBack 7 gives from = now - 604800.
    range.from = now - static_cast<std::int64_t>(daysBack) * kSecondsPerDay;
    range.to = now;
    range.text =
        FormatPrintf(Text(TextId::BrowserRangeForwardDays).data(), DateText(now).c_str(), daysBack);
    return range;
}

BrowseRange BrowseForwardMonths(std::int64_t now, int monthsBack)
{
    CivilTime local = LocalTimeOf(now);
    // Month arithmetic on a zero-based count keeps the year right; the day is
    // left as it is, so the conversion back rolls a 31st over as mktime does.
    const int months = local.year * 12 + (local.month - 1) - monthsBack;
    // For example, month 2 with monthsBack 3 gives months = year*12 - 2, so the range starts in
    // month 11 of the year before.
    local.year = months / 12;
    local.month = months % 12 + 1;
    BrowseRange range;
    range.from = LocalToUtc(local);
    range.to = now;
    range.text = FormatPrintf(Text(TextId::BrowserRangeForwardMonths).data(), DateText(now).c_str(),
                              monthsBack);
    return range;
}

BrowseRange BrowseFromTo(std::int64_t rangeStart, std::int64_t rangeEnd)
{
    BrowseRange range;
    // The start is widened to local midnight and the end to 23:59:59, so both named days are
    // covered in full.
    range.from = LocalDayAt(rangeStart, 0, 0, 0);
    range.to = LocalDayAt(rangeEnd, 23, 59, 59);
    range.text = FormatPrintf(Text(TextId::BrowserRangeFromTo).data(), DateText(rangeStart).c_str(),
                              DateText(rangeEnd).c_str());
    return range;
}

BrowseRange Browse(const BrowseInput& input, std::int64_t now)
{
    // Every mode the switch does not list reaches the unbounded range below.
    switch (input.mode) {
    case BrowseMode::ForwardDays:
        return BrowseForwardDays(now, input.daysBack);
    case BrowseMode::ForwardMonths:
        return BrowseForwardMonths(now, input.monthsBack);
    case BrowseMode::FromTo:
        return BrowseFromTo(input.rangeStart, input.rangeEnd);
    case BrowseMode::All:
        break;
    }
    return BrowseAll();
}

std::string TitleText(const std::string& serial, const std::string& testName)
{
    return FormatPrintf(Text(TextId::BrowserTitle).data(), serial.c_str(), testName.c_str());
}

std::string StatusText(const std::string& title, int totalRecords, const std::string& rangeText,
                       int shownRecords)
{
    return FormatPrintf(Text(TextId::BrowserStatus).data(), title.c_str(), totalRecords,
                        rangeText.c_str(), shownRecords);
}
