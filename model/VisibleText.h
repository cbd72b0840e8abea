#pragma once

#include <string>
#include <string_view>

// Text from a record or an instrument, safe to show or print: control
// characters (C0, DEL, C1), the invisible bidirectional marks, embeddings,
// overrides and isolates, and bytes that are not UTF-8 become visible escapes
// such as \x1b, \u009b or \u202e, so a crafted name can neither steer a
// terminal nor show its characters in another order than they are stored.
// Escaped text passes through unchanged.
std::string VisibleText(std::string_view text);
