#pragma once

#include "model/RecordFile.h"

#include <string>
#include <string_view>

// A message box's text on one terminal line: each line break becomes a
// blank, unless a blank already stands before it ("parameters, \nit").
std::string OneLineText(std::string_view text);

// Prints why a record file cannot be read: the program's message and the
// reason, on one line of stderr.
void PrintCannotOpen(const std::string& path, RecordReadError error);
