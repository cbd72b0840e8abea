/*
 * Renders the Library page body: a GET search form for /library, a count line, a records table
 * wrapped in a separate GET form for /study, and a pager, then hands the body to PageFrame. Every
 * link and hidden field is rebuilt from the parsed LibraryQuery through its ToQuery, so filters,
 * sort and page survive each click. Column headers link to the same search sorted by their own
 * column from page 1. Each row's checkbox submits the record's SHA-256 as an r parameter to the
 * study form.
 */
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "web/Html.h"
#include "web/Pages.h"

#include <algorithm>

namespace {

// Builds a labelled input whose id is "f-" plus the name. The label and the value are escaped, but
// the name and type are inserted as given, so callers pass only fixed words.
std::string Input(const char* name, const std::string& value, const std::string& label,
                  const char* type = "text")
{
    return "<label>" + HtmlEscape(label) + " <input type=\"" + type + "\" name=\"" + name +
           "\" id=\"f-" + name + "\" value=\"" + HtmlEscape(value) + "\"></label>";
}

std::string Label(TextId id)
{
    // The view's labels end in a colon; the form puts its own space.
    std::string text(Text(id));
    // Strips every trailing colon and space, so "Serial: " becomes "Serial"; a text made only of
    // colons and spaces ends up empty.
    while (!text.empty() && (text.back() == ':' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::string Form(const LibraryPageData& data)
{
    const LibraryQuery& q = data.query;
    std::string html = "<form method=\"get\" action=\"/library\" class=\"filters\" id=\"search\">";
    html += "<input type=\"search\" name=\"q\" id=\"f-q\" value=\"" + HtmlEscape(q.filter.text) +
            "\" placeholder=\"" + HtmlEscape(Text(TextId::CatSearchPlaceholder)) + "\">";
    html += Input("serial", q.filter.serial, Label(TextId::CatColumnSerial));
    // The first option has an empty value and stands for all models. The other options carry no
    // value attribute, so the browser submits their text, which is also what is compared with the
    // filter to mark one selected.
    html += "<label>" + HtmlEscape(Label(TextId::CatColumnModel)) +
            " <select name=\"model\" id=\"f-model\"><option value=\"\">" +
            HtmlEscape(Text(TextId::CatFilterAllModels)) + "</option>";
    for (const std::string& model : data.models) {
        html += "<option" + std::string(model == q.filter.model ? " selected" : "") + ">" +
                HtmlEscape(model) + "</option>";
    }
    html += "</select></label>";
    html += Input("from", q.fromText, Label(TextId::CatFilterFrom), "date");
    html += Input("to", q.toText, Label(TextId::CatFilterTo), "date");
    html += "<label><input type=\"checkbox\" name=\"exc\" value=\"1\" id=\"f-exc\"" +
            std::string(q.filter.excursionsOnly ? " checked" : "") + "> " +
            HtmlEscape(Text(TextId::CatFilterExcursions)) + "</label>";
    // The current sort column and direction ride along as hidden fields, so a new search keeps the
    // table's order. The page is not sent, so a new search falls back to the parser's page 1.
    html += "<input type=\"hidden\" name=\"sort\" value=\"" + HtmlEscape(SortName(q.order.key)) +
            "\"><input type=\"hidden\" name=\"dir\" value=\"" +
            (q.order.descending ? "desc" : "asc") + "\">";
    html += "<button type=\"submit\" id=\"f-go\">" + HtmlEscape(Text(TextId::WebSearch)) +
            "</button></form>";
    return html;
}

// Builds the header link for one sort column. ToQuery with page 1 and this column's key word flips
// the direction if this is already the sort column and starts ascending otherwise. Only the active
// column gets a direction mark, one for descending and another for ascending. The query string is
// escaped because its ampersands sit inside an href.
std::string HeaderCell(const LibraryQuery& q, CatalogueOrder::Key key, TextId title)
{
    const std::string name(SortName(key));
    std::string mark;
    if (q.order.key == key) {
        mark = q.order.descending ? " \xE2\x96\xBC" : " \xE2\x96\xB2";
    }
    return "<th><a href=\"/library?" + HtmlEscape(q.ToQuery(1, name)) + "\" id=\"sort-" + name +
           "\">" + HtmlEscape(Text(title)) + mark + "</a></th>";
}

} // namespace

std::string LibraryPage(const PageContext& context, const LibraryPageData& data)
{
    const LibraryQuery& q = data.query;
    std::string body = Form(data);
    // The page count rounds up and is at least 1: a total of 0 gives 1, and a total of 101 gives
    // (101 + 49) / 50 = 3.
    const int pages = std::max(1, (data.total + kLibraryPageSize - 1) / kLibraryPageSize);
    // The page number in the count is clamped to the page count, so a request past the end reads
    // as the last page, while the rows shown are whatever data.entries holds.
    body += "<p class=\"count\" id=\"count\">" +
            HtmlEscape(FormatPrintf(Text(TextId::WebPageOf).data(), std::min(q.page, pages), pages,
                                    data.total)) +
            "</p>";
    // The study's form gathers the ticked rows; the search's own stays apart.
    body += "<form method=\"get\" action=\"/study\" id=\"compare\">";
    body += "<table class=\"records\" id=\"records\"><thead><tr><th></th>";
    body += HeaderCell(q, CatalogueOrder::Key::Model, TextId::CatColumnModel);
    body += HeaderCell(q, CatalogueOrder::Key::Serial, TextId::CatColumnSerial);
    body += HeaderCell(q, CatalogueOrder::Key::TestName, TextId::CatColumnTestName);
    body += HeaderCell(q, CatalogueOrder::Key::RunStart, TextId::CatColumnStart);
    body += HeaderCell(q, CatalogueOrder::Key::RunEnd, TextId::CatColumnEnd);
    body += HeaderCell(q, CatalogueOrder::Key::Samples, TextId::CatColumnSamples);
    body += HeaderCell(q, CatalogueOrder::Key::Excursions, TextId::CatColumnExcursions);
    body += HeaderCell(q, CatalogueOrder::Key::Path, TextId::CatColumnPath);
    body += "</tr></thead><tbody>";
    for (const CatalogueEntry& e : data.entries) {
        const RecordSummary& r = e.record;
        const std::string link = "<a href=\"" + RunPath(r.sha256) + "\">";
        std::string paths;
        // Each path goes on its own line. A missing path gets the missing note even if it is also
        // flagged changed, and the note is escaped together with the path.
        for (const RecordPath& p : e.paths) {
            std::string note;
            if (p.missing) {
                note = " (" + std::string(Text(TextId::CatMissing)) + ")";
            } else if (p.changed) {
                note = " (" + std::string(Text(TextId::CatChanged)) + ")";
            }
            paths += (paths.empty() ? "" : "<br>") + HtmlEscape(p.path + note);
        }
        // Rows with at least one excursion get the excursion class; the serial and the test name
        // both link to the run's page.
        body += "<tr" + std::string(r.excursions > 0 ? " class=\"excursion\"" : "") + ">";
        body +=
            "<td><input type=\"checkbox\" name=\"r\" value=\"" + HtmlEscape(r.sha256) + "\"></td>";
        body += "<td>" + HtmlEscape(r.model) + "</td><td>" + link + HtmlEscape(r.serial) +
                "</a></td><td>" + link + HtmlEscape(r.testName) + "</a></td>";
        body += "<td>" + HtmlEscape(IsoLocalTimeText(r.runStart)) + "</td><td>" +
                HtmlEscape(IsoLocalTimeText(r.runEnd)) + "</td>";
        body += "<td class=\"num\">" + std::to_string(r.samples) + "</td><td class=\"num\">" +
                std::to_string(r.excursions) + "</td><td>" + paths + "</td></tr>";
    }
    body += "</tbody></table>";
    if (data.entries.empty()) {
        body += "<p id=\"empty\">" + HtmlEscape(Text(TextId::CatNoRecords)) + "</p>";
    }
    body += "<p><button type=\"submit\" id=\"compare-go\" title=\"" +
            HtmlEscape(Text(TextId::CatCompareTip)) + "\">" + HtmlEscape(Text(TextId::CatCompare)) +
            "</button></p></form>";
    body += "<nav class=\"pager\">";
    // Previous appears from page 2 on, and next appears only before the last page. A page past the
    // end gets no next link, and its previous link points one page back, which may still be past
    // the end.
    if (q.page > 1) {
        body += "<a id=\"prev\" href=\"/library?" + HtmlEscape(q.ToQuery(q.page - 1)) + "\">" +
                HtmlEscape(Text(TextId::WebPrevious)) + "</a>";
    }
    if (q.page < pages) {
        body += "<a id=\"next\" href=\"/library?" + HtmlEscape(q.ToQuery(q.page + 1)) + "\">" +
                HtmlEscape(Text(TextId::WebNext)) + "</a>";
    }
    body += "</nav>";
    return PageFrame(context, std::string(Text(TextId::AppViewLibrary)), body);
}
