/*
 * Turns the range options of record-reading verbs into a Browse panel input and opens a record
 * with it. AddRangeOptions sets CLI11 constraints so that at most one of --days, --months or the
 * --from/--to pair reaches BrowseInputOf. BrowseInputOf checks them in that order and leaves the
 * input default-constructed when none is given. Dates are read as local noon and turned to UTC.
 * OpenRecordForCli opens the file, warns about truncation, then browses against the current clock
 * unless the mode is All.
 */
#include "cli/RangeOptions.h"

#include "cli/CliContext.h"
#include "cli/CliText.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <charconv>
#include <ctime>

namespace {

bool IsLeapYear(int year)
{
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Expects month in 1..12, which ParseDate checks before calling.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Noon of a local date, so that only the date counts for the whole-day range.
std::optional<std::int64_t> ParseDate(const std::string& text)
{
    CivilTime t;
    t.hour = 12;
    // The shape is checked first, so "2023-2-3" or "30/02/2023" is refused without parsing.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    auto number = [&text](std::size_t at, std::size_t len, int& value) {
        const char* first = text.data() + at;
        const auto r = std::from_chars(first, first + len, value);
        // The whole field must be consumed, so "2023-0a-01" fails because from_chars stops early.
        return r.ec == std::errc() && r.ptr == first + len;
    };
    if (!number(0, 4, t.year) || !number(5, 2, t.month) || !number(8, 2, t.day) || t.month < 1 ||
        t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month)) {
        // 2023-02-30 would roll over to March and pass unnoticed.
        return std::nullopt;
    }
    return LocalToUtc(t);
}

} // namespace

void AddRangeOptions(CLI::App& verb, RangeOptions& o)
{
    // CLI11 enforces these bounds during the parse, before BrowseInputOf runs.
    auto* days = verb.add_option("--days", o.days, std::string(Text(TextId::CliHelpDays)))
                     ->check(CLI::Range(1, 300));
    auto* months = verb.add_option("--months", o.months, std::string(Text(TextId::CliHelpMonths)))
                       ->check(CLI::Range(1, 30));
    auto* from = verb.add_option("--from", o.from, std::string(Text(TextId::CliHelpFrom)));
    auto* to = verb.add_option("--to", o.to, std::string(Text(TextId::CliHelpTo)));
    // --from and --to need each other; --days and --months each exclude every other range option.
    from->needs(to);
    to->needs(from);
    days->excludes(months)->excludes(from)->excludes(to);
    months->excludes(from)->excludes(to);
}

std::optional<BrowseInput> BrowseInputOf(const RangeOptions& o)
{
    BrowseInput input;
    if (o.days > 0) {
        input.mode = BrowseMode::ForwardDays;
        input.daysBack = o.days;
    } else if (o.months > 0) {
        input.mode = BrowseMode::ForwardMonths;
        input.monthsBack = o.months;
    } else if (!o.from.empty()) {
        const auto from = ParseDate(o.from);
        const auto to = ParseDate(o.to);
        if (!from || !to) {
            const std::string& bad = !from ? o.from : o.to;
            // A well-shaped but unreal day such as "2023-02-30" gets CliBadDay; a malformed one
            // such as "30/02/2023" gets BrowserCliBadDate.
            const bool shaped = bad.size() == 10 && bad[4] == '-' && bad[7] == '-';
            PrintError(FormatPrintf(
                Text(shaped ? TextId::CliBadDay : TextId::BrowserCliBadDate).data(), bad.c_str()));
            return std::nullopt;
        }
        input.mode = BrowseMode::FromTo;
        input.rangeStart = *from;
        input.rangeEnd = *to;
    }
    return input;
}

bool OpenRecordForCli(RecordSession& session, const std::string& path, const BrowseInput& input)
{
    const RecordOpenResult opened = session.Open(path);
    if (!opened) {
        PrintCannotOpen(path, opened.read.error);
        return false;
    }
    WarnIfTruncated(session.TruncationNote());
    if (input.mode != BrowseMode::All) {
        // The computer's clock is "now" for the --days and --months windows.
        session.Browse(input, static_cast<std::int64_t>(std::time(nullptr)));
    }
    return true;
}
