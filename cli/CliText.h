#pragma once

#include "analysis/StatsTable.h"
#include "model/RecordFile.h"
#include "model/Texts.h"

#include <string>
#include <string_view>

// A message box's text on one terminal line: each line break becomes a
// blank, unless a blank already stands before it ("parameters, \nit").
std::string OneLineText(std::string_view text);

// Text from a record or an instrument, safe to print on a terminal; see
// VisibleText.
std::string TerminalSafe(std::string_view text);

// Prints why a record file cannot be read: the program's message and the
// reason, on one line of stderr.
void PrintCannotOpen(const std::string& path, RecordReadError error);
// A warning line on stderr with a record's truncation note; nothing when it is empty.
void WarnIfTruncated(const std::string& note);

// Whether a writing verb may write `out`: never the input record under any
// name (said with `outputIsInput`), and an existing file only with --force.
// Says why on stderr when not.
bool MayWriteOutput(const std::string& input, const std::string& out, bool force,
                    TextId outputIsInput);

// Prints a table on stdout in columns two blanks apart, CJK characters
// counted as two columns wide.
void PrintTable(const StatsTable& table);
