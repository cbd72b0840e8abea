#pragma once

#include <string_view>

// The model code named by an instrument's product string, 0 when none matches.
// The longest matching model name wins, so "LQ310B" is not taken for "LQ310".
int IdentifyModel(std::string_view productString);
