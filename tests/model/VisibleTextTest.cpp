#include "model/VisibleText.h"

#include <gtest/gtest.h>

namespace {

// Each direction control is escaped; its neighbours in the same blocks
// (joiners, the narrow no-break space, superscripts) are ordinary text.
TEST(VisibleTextTest, DirectionControlsAreEscapedAndTheirNeighboursAreNot)
{
    struct Case
    {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"\u061c", "\\u061c"},
        {"\u200e", "\\u200e"},
        {"\u200f", "\\u200f"},
        {"a\u202ab", "a\\u202ab"},
        {"\u202e", "\\u202e"},
        {"\u2066", "\\u2066"},
        {"\u2069", "\\u2069"},
        {"\u061b", "\u061b"},
        {"\u200d", "\u200d"},
        {"\u2029", "\u2029"},
        {"\u202f", "\u202f"},
        {"\u2070", "\u2070"},
        {"温\u202e\x1b", "温\\u202e\\x1b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VisibleText(c.text), c.shown) << c.shown;
        EXPECT_EQ(VisibleText(VisibleText(c.text)), c.shown) << "escaped twice: " << c.shown;
    }
}

} // namespace
