// Pages built from hostile values, without a server: every value escaped,
// the links carrying the search along.
#include "model/Texts.h"
#include "web/Pages.h"

#include <gtest/gtest.h>

namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Builds a catalogue entry whose every text field carries markup; the hash is 63 'a' characters
// plus the digit of i, so entries with different i differ, and only the entry for i == 1 has its
// path's last flag set.
CatalogueEntry HostileEntry(int i)
{
    CatalogueEntry e;
    e.record.sha256 = std::string(63, 'a') + static_cast<char>('0' + i);
    e.record.model = "LQ310";
    e.record.serial = "\"><svg onload=x>";
    e.record.testName = "<script>alert(1)</script>";
    e.record.excursions = i;
    e.paths.push_back({"/data/</td><td>x.LQRec", 1, 1, false, i == 1});
    return e;
}

} // namespace

TEST(WebPagesTest, LibraryPageEscapesAndPages)
{
    // The edition is process-wide state, so each test sets the one it expects.
    SetEdition(Edition::English);
    std::string error;
    LibraryPageData data;
    // The query comes from ParseLibraryQuery like a real request, with the search "<x> quoted,
    // page 2 and sort by serial.
    data.query = *ParseLibraryQuery({{"q", "\"<x>"}, {"page", "2"}, {"sort", "serial"}}, &error);
    data.entries = {HostileEntry(0), HostileEntry(1)};
    // With 120 matching records the page size gives three pages, so page 2 has both a previous and
    // a next link.
    data.total = 120;
    data.models = {"LQ310", "LQ<b>"};
    PageContext context;
    // The language-switch link is built from this request path by appending lang=zh.
    context.path = "/library?q=%22%3Cx%3E&page=2";
    const std::string page = LibraryPage(context, data);

    EXPECT_FALSE(Has(page, "<script>alert"));
    EXPECT_FALSE(Has(page, "<svg"));
    EXPECT_FALSE(Has(page, "</td><td>x"));
    EXPECT_FALSE(Has(page, "LQ<b>"));
    EXPECT_TRUE(Has(page, "value=\"&quot;&lt;x&gt;\""));
    EXPECT_TRUE(Has(page, "changed since it was catalogued"));
    EXPECT_TRUE(Has(page, "Page 2 of 3, 120 records"));
    // Both neighbours keep the search and the order; the same column's header flips it.
    EXPECT_TRUE(
        Has(page, "id=\"prev\" href=\"/library?q=%22%3Cx%3E&amp;sort=serial&amp;dir=asc\""));
    // The previous link leaves out the page parameter, since it points at page 1, while the next
    // link adds page=3.
    EXPECT_TRUE(Has(
        page, "id=\"next\" href=\"/library?q=%22%3Cx%3E&amp;sort=serial&amp;dir=asc&amp;page=3\""));
    // The header of the column already sorted ascending links to the same search in descending
    // order.
    EXPECT_TRUE(Has(
        page, "href=\"/library?q=%22%3Cx%3E&amp;sort=serial&amp;dir=desc\" id=\"sort-serial\""));
    // The language switch keeps the page and its search.
    EXPECT_TRUE(Has(page, "href=\"/library?q=%22%3Cx%3E&amp;page=2&amp;lang=zh\""));
}

// Renders a run page in the Chinese edition from values that carry markup in the title, header,
// table head and table body.
TEST(WebPagesTest, RunPageKeepsTheChartMetaInsideItsAttribute)
{
    SetEdition(Edition::Chinese);
    RunPageData data;
    data.entry = HostileEntry(0);
    data.content.title = "<b>报告</b>";
    data.content.header = {{"测量名称", "<script>x</script>"}};
    data.content.statistics.header = {"<th>"};
    data.content.statistics.rows = {{"</table>"}};
    data.chartMeta = "{\"name\":\"\\u003c\",\"q\":\"a\\\"b\"}";
    data.integrity = WebIntegrity::Modified;
    const std::string page = RunPage({}, data);
    // English is restored right after rendering, so later tests do not run in the Chinese edition.
    SetEdition(Edition::English);

    EXPECT_FALSE(Has(page, "<script>x"));
    EXPECT_FALSE(Has(page, "<b>报告"));
    EXPECT_FALSE(Has(page, "<th><th>"));
    EXPECT_FALSE(Has(page, "<td></table>"));
    EXPECT_TRUE(Has(page, "data-meta=\"{&quot;name&quot;:&quot;\\u003c&quot;,&quot;q&quot;:&quot;"
                          "a\\&quot;b&quot;}\""));
    EXPECT_TRUE(Has(page, "编入记录库后已被修改"));
    EXPECT_TRUE(Has(page, "lang=\"zh-CN\""));
}

// A trail longer than the page says that only its newest entries are shown,
// in both editions; a whole one says nothing of the kind.
TEST(WebPagesTest, AuditPageSaysWhenItShowsOnlyTheNewestEntries)
{
    std::string error;
    AuditPageData data;
    // An empty parameter list gives the default audit query.
    data.query = *ParseAuditQuery({}, &error);
    data.verdict.readable = true;
    data.verdict.intact = true;
    // Three entries shown out of three matching leaves the trail whole, so no id="shown" notice
    // appears.
    data.entries.resize(3);
    data.matching = 3;
    const PageContext context;
    SetEdition(Edition::English);
    EXPECT_FALSE(Has(AuditPage(context, data), "id=\"shown\""));

    // Marked truncated with 1234 matching, the same three entries produce the notice with both
    // counts in each edition.
    data.truncated = true;
    data.matching = 1234;
    EXPECT_TRUE(Has(AuditPage(context, data),
                    "Showing the newest 3 of 1234 matching entries; narrow the filters"));
    SetEdition(Edition::Chinese);
    EXPECT_TRUE(Has(AuditPage(context, data), "显示最新的 3 条, 共 1234 条符合的条目"));
    SetEdition(Edition::English);
}
