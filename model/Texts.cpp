/*
 * Looks up every visible text by id in one constant table of English and Chinese pairs, built from
 * the same text tables as the TextId enum, so an id's value is its entry's index. The edition that
 * Text(id) uses is a process-wide atomic which SetEdition changes.
 */
#include "model/Texts.h"

#include <array>
#include <atomic>

namespace {

struct TextEntry
{
    std::string_view english;
    std::string_view chinese;
};

// The includes must keep the order they have in Texts.h, or each id would name another id's texts.
constexpr std::array<TextEntry, static_cast<std::size_t>(TextId::Count)> kTexts{{
#define QUORVEL_TEXT(id, english, chinese) {english, chinese},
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
}};

std::atomic<Edition> g_edition{Edition::English};

} // namespace

void SetEdition(Edition edition)
{
    g_edition.store(edition);
}

Edition CurrentEdition()
{
    return g_edition.load();
}

std::string_view Text(TextId id, Edition edition)
{
    const auto index = static_cast<std::size_t>(id);
    // Ids out of range, which TextAt can produce from any index, give an empty text.
    if (index >= kTexts.size()) {
        return {};
    }
    return edition == Edition::Chinese ? kTexts[index].chinese : kTexts[index].english;
}

std::string_view Text(TextId id)
{
    return Text(id, CurrentEdition());
}

std::size_t TextCount()
{
    return kTexts.size();
}

std::string_view TextAt(std::size_t index, Edition edition)
{
    return Text(static_cast<TextId>(index), edition);
}
