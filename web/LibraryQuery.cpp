/*
 * Turns the Library page's query pairs into a LibraryQuery and back. ParseLibraryQuery checks each
 * pair against fixed names and value rules and fails on the first bad one with an English message.
 * It then settles the sort direction and converts the typed from and to days into local-midnight
 * times through LocalDayStart. The kSortKeys table links each sort key word to its catalogue key
 * and serves both SortName and parsing. ToQuery writes the non-empty fields back, switching column
 * or direction for header links.
 */
#include "web/LibraryQuery.h"

#include "model/TimeText.h"

#include <array>
#include <charconv>

namespace {

struct SortKey
{
    std::string_view name;
    CatalogueOrder::Key key;
};

// Each key word appears once and maps to one key, in the table's column order.
constexpr std::array<SortKey, 8> kSortKeys{{
    {"model", CatalogueOrder::Key::Model},
    {"serial", CatalogueOrder::Key::Serial},
    {"test", CatalogueOrder::Key::TestName},
    {"start", CatalogueOrder::Key::RunStart},
    {"end", CatalogueOrder::Key::RunEnd},
    {"samples", CatalogueOrder::Key::Samples},
    {"excursions", CatalogueOrder::Key::Excursions},
    {"file", CatalogueOrder::Key::Path},
}};

// A filter value is a search box's worth, not a document.
constexpr std::size_t kMostFilterBytes = 200;

} // namespace

// Linear search of kSortKeys; a key absent from the table gives "start".
std::string_view SortName(CatalogueOrder::Key key)
{
    for (const SortKey& k : kSortKeys) {
        if (k.key == key) {
            return k.name;
        }
    }
    return "start";
}

std::optional<std::int64_t> LocalDayStart(std::string_view day)
{
    CivilTime t;
    // Parses exactly len characters at offset at as a number. A partial parse or a trailing
    // non-digit fails, and from_chars takes no leading plus.
    auto number = [&day](std::size_t at, std::size_t len, int& value) {
        const char* first = day.data() + at;
        const auto r = std::from_chars(first, first + len, value);
        return r.ec == std::errc() && r.ptr == first + len;
    };
    // Only the exact shape YYYY-MM-DD, with a year from 1970, a month from 1 to 12 and a day from
    // 1 to 31, gets past this check.
    if (day.size() != 10 || day[4] != '-' || day[7] != '-' || !number(0, 4, t.year) ||
        !number(5, 2, t.month) || !number(8, 2, t.day) || t.year < 1970 || t.month < 1 ||
        t.month > 12 || t.day < 1 || t.day > 31) {
        return std::nullopt;
    }
    const std::int64_t start = LocalToUtc(t);
    // A day the month lacks is carried into the next month by the conversion, so the day read back
    // differs. For example, the 30th of month 2 comes back as an early day of month 3 and is
    // rejected.
    if (LocalTimeOf(start).day != t.day) {
        return std::nullopt;
    }
    return start;
}

std::optional<LibraryQuery> ParseLibraryQuery(const QueryPairs& pairs, std::string* error)
{
    LibraryQuery query;
    bool sortGiven = false;
    std::string dir;
    for (const auto& [name, value] : pairs) {
        // The length check runs before the name is looked at, so even an unknown parameter with a
        // long value reports the length.
        if (value.size() > kMostFilterBytes) {
            *error = "the value of " + name + " is too long";
            return std::nullopt;
        }
        if (name == "q") {
            query.filter.text = value;
        } else if (name == "serial") {
            query.filter.serial = value;
        } else if (name == "model") {
            query.filter.model = value;
        } else if (name == "from") {
            query.fromText = value;
        } else if (name == "to") {
            query.toText = value;
        } else if (name == "exc") {
            // "on" is accepted too, as a checkbox with no value sends it; any accepted value other
            // than "0" turns the filter on.
            if (value != "1" && value != "0" && value != "on") {
                *error = "exc is 1 or 0";
                return std::nullopt;
            }
            query.filter.excursionsOnly = value != "0";
        } else if (name == "sort") {
            bool known = false;
            for (const SortKey& k : kSortKeys) {
                if (k.name == value) {
                    query.order.key = k.key;
                    known = true;
                }
            }
            if (!known) {
                *error = "unknown sort column";
                return std::nullopt;
            }
            sortGiven = true;
        } else if (name == "dir") {
            if (value != "asc" && value != "desc") {
                *error = "dir is asc or desc";
                return std::nullopt;
            }
            dir = value;
        } else if (name == "page") {
            // Digits only, from 1 to 1000000; "0", "-2", "3x" and an empty value are all rejected.
            int page = 0;
            const auto r = std::from_chars(value.data(), value.data() + value.size(), page);
            if (r.ec != std::errc() || r.ptr != value.data() + value.size() || page < 1 ||
                page > 1000000) {
                *error = "page is a number from 1 on";
                return std::nullopt;
            }
            query.page = page;
        } else if (name == "r" || name == "lang") {
            // The records ticked for a study and the language: not the search's.
        } else {
            *error = "unknown parameter " + name;
            return std::nullopt;
        }
    }
    // The newest run first unless a column is chosen, which then starts ascending.
    query.order.descending = dir.empty() ? !sortGiven : dir == "desc";
    // Each typed day is checked only when present. The text stays in fromText or toText for the
    // form, and the time goes into the filter.
    for (const auto& [text, field] : {std::pair{&query.fromText, &query.filter.from},
                                      std::pair{&query.toText, &query.filter.to}}) {
        if (text->empty()) {
            continue;
        }
        const std::optional<std::int64_t> start = LocalDayStart(*text);
        if (!start) {
            *error = "not a day (YYYY-MM-DD): " + *text;
            return std::nullopt;
        }
        *field = start;
    }
    if (query.filter.to) {
        // The whole of the last day, whatever its length.
        const std::string next = FormatLocalTime(*query.filter.to + 36 * 3600, "%Y-%m-%d");
        query.filter.to = LocalDayStart(next);
    }
    return query;
}

std::string LibraryQuery::ToQuery(std::optional<int> newPage, std::optional<std::string> sort) const
{
    QueryPairs pairs;
    // Empty fields are left out, so a blank filter never appears in a link.
    const auto add = [&pairs](const char* name, const std::string& value) {
        if (!value.empty()) {
            pairs.emplace_back(name, value);
        }
    };
    add("q", filter.text);
    add("serial", filter.serial);
    add("model", filter.model);
    add("from", fromText);
    add("to", toText);
    if (filter.excursionsOnly) {
        pairs.emplace_back("exc", "1");
    }
    std::string column(SortName(order.key));
    bool descending = order.descending;
    if (sort) {
        // For example, when sorted by start ascending, a link for "start" gives desc and a link
        // for "model" gives asc.
        descending = *sort == column ? !descending : false;
        column = *sort;
    }
    pairs.emplace_back("sort", column);
    pairs.emplace_back("dir", descending ? "desc" : "asc");
    // Page 1 is left out, matching the parser's default of 1.
    const int shown = newPage.value_or(page);
    if (shown > 1) {
        pairs.emplace_back("page", std::to_string(shown));
    }
    return BuildQuery(pairs);
}
