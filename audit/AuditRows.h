#pragma once

#include "audit/AuditEntry.h"

#include <string>
#include <vector>

// The audit trail as a table, the same on screen, on paper and in CSV: the
// column headings in the current edition and one row of texts per entry.
// Times are local with the offset recorded with the entry. Pure functions.

std::vector<std::string> AuditColumnTitles();
std::vector<std::string> AuditRowTexts(const AuditEntry& entry);

// UTF-8 CSV with a heading row; every field quoted, quotes doubled, line
// breaks kept inside the quotes, so any name or reason reads back as it was.
std::string AuditCsv(const std::vector<AuditEntry>& entries);

// An HTML table for printing and PDF, every text escaped.
std::string AuditHtml(const std::vector<AuditEntry>& entries, const std::string& title);
