// Escaping, query strings and the Library page's search parameters.
#include "web/Html.h"
#include "web/LibraryQuery.h"

#include <gtest/gtest.h>

TEST(HtmlEscape, LeavesNoMarkupAndNoBrokenUtf8)
{
    // Each case pairs an input with its exact escaped output. Broken sequences are replaced byte
    // by byte, so "\xED\xA0\x80" yields three U+FFFD, and in "\xC3(" the ( survives.
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {"a & \"b\"", "a &amp; &quot;b&quot;"},
        {"冷库 ℃", "冷库 ℃"},
        {std::string("bad\xFF\xC3("), "bad\xEF\xBF\xBD\xEF\xBF\xBD("},
        {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a lone surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HtmlEscape(c.in), c.out) << c.in;
    }
}

TEST(JsonString, CannotCloseAScriptOrAnAttribute)
{
    EXPECT_EQ(JsonString("</script><b>\"q\"\n"),
              "\"\\u003c/script\\u003e\\u003cb\\u003e\\\"q\\\"\\u000a\"");
    EXPECT_EQ(JsonString("a\xE2\x80\xA8"
                         "b'"),
              "\"a\\u2028b\\u0027\"");
    EXPECT_EQ(JsonString("℃"), "\"℃\"");
}

TEST(QueryString, DecodesAndRefusesMalformedEscapes)
{
    // Empty parts between && are skipped, repeated names keep their order, and a name followed by
    // = with nothing after it gets an empty value.
    const std::optional<QueryPairs> pairs = ParseQuery("q=a+b%2Fc&r=1&r=2&&x=");
    ASSERT_TRUE(pairs);
    EXPECT_EQ(*pairs, (QueryPairs{{"q", "a b/c"}, {"r", "1"}, {"r", "2"}, {"x", ""}}));
    // Each is refused: a % without two hex digits after it, an escape that decodes to NUL, and an
    // empty name.
    for (const char* bad : {"q=%", "q=%4", "q=%zz", "q=%00", "=v"}) {
        EXPECT_FALSE(ParseQuery(bad)) << bad;
    }
    // With plusIsSpace false a plus stays a plus, and escapes decode whatever the case of their
    // hex digits.
    EXPECT_EQ(UrlDecode("%2e%2E/x+y", false), "../x+y");
    EXPECT_EQ(BuildQuery({{"q", "冷 <&>"}}), "q=%E5%86%B7%20%3C%26%3E");
    // BuildQuery writes a space as %20 and a plus as %2B, so ParseQuery, which reads + as a space,
    // still gives the text back.
    EXPECT_EQ(ParseQuery(BuildQuery({{"q", "冷 <&>+%"}}))->front().second, "冷 <&>+%");
}

TEST(LibraryQueryTest, ParsesTheViewsFilters)
{
    std::string error;
    const std::optional<LibraryQuery> q = ParseLibraryQuery(
        *ParseQuery("q=cold&serial=SN1&model=LQ310&from=2013-12-01&to=2013-12-31&exc=1&sort=serial"
                    "&page=3"),
        &error);
    ASSERT_TRUE(q) << error;
    EXPECT_EQ(q->filter.text, "cold");
    EXPECT_EQ(q->filter.serial, "SN1");
    EXPECT_EQ(q->filter.model, "LQ310");
    EXPECT_TRUE(q->filter.excursionsOnly);
    EXPECT_EQ(q->filter.from, LocalDayStart("2013-12-01"));
    EXPECT_EQ(q->filter.to, LocalDayStart("2014-01-01")); // the whole last day
    EXPECT_EQ(q->order.key, CatalogueOrder::Key::Serial);
    EXPECT_FALSE(q->order.descending); // a chosen column starts ascending
    EXPECT_EQ(q->page, 3);

    // Back to a query, the same search; the sort link of the same column flips it.
    const std::optional<LibraryQuery> again = ParseLibraryQuery(*ParseQuery(q->ToQuery()), &error);
    ASSERT_TRUE(again);
    // Fails if ToQuery drops or alters any filter that was parsed into the query.
    EXPECT_EQ(again->ToQuery(), q->ToQuery());
    EXPECT_NE(q->ToQuery(1, "serial").find("dir=desc"), std::string::npos);
    // A column other than the current sort starts over at ascending.
    EXPECT_NE(q->ToQuery(1, "samples").find("sort=samples&dir=asc"), std::string::npos);

    // No parameters at all still make a valid search, with the default order.
    const std::optional<LibraryQuery> plain = ParseLibraryQuery({}, &error);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->order.key, CatalogueOrder::Key::RunStart);
    EXPECT_TRUE(plain->order.descending); // newest run first, as the view
}

TEST(LibraryQueryTest, RefusesWhatIsNoSearch)
{
    // Each must fail and also leave a reason in error: pages that are out of range or not numbers,
    // impossible or unpadded dates, unknown sort keys, directions or flag values, and unknown
    // names.
    for (const char* bad :
         {"page=0", "page=-1", "page=x", "page=99999999999", "from=2013-02-30", "from=2013-1-1",
          "to=yesterday", "sort=password", "dir=up", "exc=yes", "admin=1"}) {
        std::string error;
        EXPECT_FALSE(ParseLibraryQuery(*ParseQuery(bad), &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    std::string error;
    // Length alone is enough to refuse a value, even one of plain letters.
    EXPECT_FALSE(ParseLibraryQuery({{"q", std::string(500, 'a')}}, &error));
}
