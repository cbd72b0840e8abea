#pragma once

#include <string>
#include <string_view>

// The program's two language editions. Both are built from the same sources;
// each executable selects one at start, and tests switch between them.
enum class Edition
{
    English,
    Chinese
};

void SetEdition(Edition edition);
Edition CurrentEdition();

// Every visible text of the program, in both editions, UTF-8. Each layer
// keeps its texts in its own table under model/texts/.
enum class TextId
{
#define QUORVEL_TEXT(id, english, chinese) id,
#include "model/texts/app.inc"
#include "model/texts/audit.inc"
#include "model/texts/browser.inc"
#include "model/texts/catalogue.inc"
#include "model/texts/chart.inc"
#include "model/texts/cli.inc"
#include "model/texts/device.inc"
#include "model/texts/live.inc"
#include "model/texts/model.inc"
#include "model/texts/report.inc"
#include "model/texts/web.inc"
#undef QUORVEL_TEXT
    Count
};

std::string_view Text(TextId id);
std::string_view Text(TextId id, Edition edition);
// Index access, for tests that walk the whole catalogue.
std::size_t TextCount();
std::string_view TextAt(std::size_t index, Edition edition);
