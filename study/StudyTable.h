#pragma once

#include "analysis/StatsTable.h"
#include "study/Study.h"

#include <string>
#include <vector>

// The study as the CLI, the Study view and the report print it: texts in the
// current edition, times in the program's ISO form (local time), an absent
// figure as the "none" text.

// One row per logger, in the study's order. Its last column marks the hot
// and cold spots.
StatsTable BuildLoggerTable(const Study& study);
// Two columns: what, and its value.
StatsTable BuildSummaryTable(const Study& study);

// "Temp (℃), 3 loggers, from ... to ..."
std::string StudyHeaderLine(const Study& study);
// "Limits: low 2.0, high 8.0"; empty without limits.
std::string StudyLimitsLine(const Study& study);
// "PASS", "FAIL", or that no limits were given.
std::string StudyVerdictText(const Study& study);

// The logger table, a blank line and the summary as RFC 4180 CSV in UTF-8:
// a field holding a comma, quote or line break is quoted, quotes doubled;
// lines end in CRLF. For pasting into a spreadsheet.
std::string StudyCsv(const Study& study);

// A value of the study's channel with the digits its cells have, plus `extra`.
std::string StudyValueText(const Study& study, double value, int extra = 0);
