#pragma once

#include "cli/CliContext.h"

#include <string>

// "library get": writes a record out of the catalogue `catalogue` names.
// `record` is a SHA-256, its first 8 or more hex digits (any case), a file
// name or a catalogued path; a name finds the content its file had when it
// was first catalogued, the current one when only that is kept. The bytes
// are checked against their hash before anything is written, and `out` is
// replaced as a whole or not at all (never an existing file without `force`).
// Like an export it is entered in the audit trail (the content's SHA-256, the
// output and its hash, or why it failed), so it needs a library that can be
// written. Prints what it did or why not; returns the exit code: 0 written,
// 1 the library or the output failed (or the kept bytes are damaged), 2 a
// name that fits several records, 5 no such record or its bytes not kept.
int RunLibraryGet(const CliContext& context, const std::string& catalogue,
                  const std::string& record, const std::string& out, bool force);
