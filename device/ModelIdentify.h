#pragma once

#include <string_view>

// The model code named by an instrument's product string, 0 when none matches.
// "LQ310B" is tried before its own prefix "LQ310".
int IdentifyModel(std::string_view productString);
