#pragma once

#include "catalogue/CatalogueTypes.h"
#include "web/Html.h"

#include <optional>
#include <string>

// The Library page's search as its query string carries it: the same filters
// as the Library view (serial, model, run start dates, excursions, text), the
// sort column and direction and the page. Pure; any thread.
//
//   q=TEXT serial=S model=M from=YYYY-MM-DD to=YYYY-MM-DD exc=1
//   sort=model|serial|test|start|end|samples|excursions|file dir=asc|desc page=N
struct LibraryQuery
{
    CatalogueFilter filter;
    CatalogueOrder order;
    int page = 1; // 1-based
    // As typed, for the form and the links.
    std::string fromText;
    std::string toText;

    // Back to a query string; `page` replaces the page, `sort` the column
    // (a new column starts ascending, the same one flips).
    std::string ToQuery(std::optional<int> page = {}, std::optional<std::string> sort = {}) const;
};

inline constexpr int kLibraryPageSize = 50;

// The search the pairs ask for, or nothing with `error` set (in English, for
// a 400 page) for an unknown parameter, a date that is not a day, a page that
// is not a positive number or an unknown sort column.
std::optional<LibraryQuery> ParseLibraryQuery(const QueryPairs& pairs, std::string* error);

// The key words of the sort columns, in the table's order.
std::string_view SortName(CatalogueOrder::Key key);

// Local midnight starting the day "YYYY-MM-DD"; nothing for any other text or
// a day the calendar lacks (2026-02-30).
std::optional<std::int64_t> LocalDayStart(std::string_view day);
