#include "display/BrowseRange.h"

#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::string DateText(std::int64_t t)
{
    return FormatLocalTime(t, Text(TextId::BrowserRangeDateFormat));
}

int DateKey(const CivilTime& t)
{
    return (t.year * 100 + t.month) * 100 + t.day;
}

// The first instant whose local date is `date` or later. On a clock-change day
// 00:00 may happen twice or not at all, so no wall-clock time names the day's
// start; the local date only ever moves forward, so the start is bisected for
// within two days of the date's midnight read as UTC (offsets stay under 26 hours).
std::int64_t FirstInstantOf(const CivilTime& date)
{
    const int key = DateKey(date);
    const std::int64_t midnight = CivilToSeconds(CivilTime{date.year, date.month, date.day});
    std::int64_t lo = midnight - 2 * kSecondsPerDay;
    std::int64_t hi = midnight + 2 * kSecondsPerDay;
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (DateKey(LocalTimeOf(mid)) < key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

CivilTime NextDate(const CivilTime& date)
{
    const CivilTime noon{date.year, date.month, date.day, 12, 0, 0};
    CivilTime next = BreakDownUtc(CivilToSeconds(noon) + kSecondsPerDay);
    next.hour = 0;
    return next;
}

} // namespace

BrowseRange BrowseAll()
{
    return {-1, -1, std::string(Text(TextId::BrowserRangeAll))};
}

BrowseRange BrowseForwardDays(std::int64_t now, int daysBack)
{
    BrowseRange range;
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
    range.from = FirstInstantOf(LocalTimeOf(rangeStart));
    range.to = FirstInstantOf(NextDate(LocalTimeOf(rangeEnd))) - 1;
    range.text = FormatPrintf(Text(TextId::BrowserRangeFromTo).data(), DateText(rangeStart).c_str(),
                              DateText(rangeEnd).c_str());
    return range;
}

BrowseRange Browse(const BrowseInput& input, std::int64_t now)
{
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

RecordDays RecordDaysOf(const TestRecord& record, std::int64_t now)
{
    const int count = record.SampleCount();
    if (count == 0) {
        return {now, now};
    }
    return {SampleTime(record.Header.Param, 0), SampleTime(record.Header.Param, count - 1)};
}

std::string NoSamplesText(const TestRecord& record)
{
    const int count = record.SampleCount();
    if (count == 0) {
        return std::string(Text(TextId::BrowserRecordHoldsNoSamples));
    }
    const RecordDays days = RecordDaysOf(record, 0);
    return FormatPrintf(Text(TextId::BrowserNoSamplesInRange).data(),
                        IsoLocalTimeText(days.first).c_str(), IsoLocalTimeText(days.last).c_str());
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
