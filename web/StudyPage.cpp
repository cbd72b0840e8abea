/*
 * Builds the study page body from StudyPageData and wraps it in PageFrame. With fewer than two
 * records it shows only a hint. Otherwise a GET form sends the chosen records back as repeated
 * hidden r fields, together with a channel picker. Without a study, data.problem follows the form.
 * With one, the page adds header, limits and verdict lines, a chart image and a PDF link whose
 * queries carry the same r values plus the channel, two tables, and a link to each record's run
 * page.
 */
#include "model/Texts.h"
#include "study/StudyTable.h"
#include "web/Html.h"
#include "web/Pages.h"

namespace {

// Copies a StatsTable's header and rows into a ReportTable so the shared ReportTableHtml draws it,
// inside a div with the given id; id is inserted without escaping, so callers pass fixed literals
// such as "loggers".
std::string TableHtml(const StatsTable& table, const char* id)
{
    ReportTable report;
    report.header = table.header;
    report.rows = table.rows;
    return "<div id=\"" + std::string(id) + "\">" + ReportTableHtml(report) + "</div>";
}

} // namespace

std::string StudyPage(const PageContext& context, const StudyPageData& data)
{
    std::string body;
    // With zero or one record there is nothing to choose a channel for, so the page stops at the
    // hint.
    if (data.records.size() < 2) {
        body += "<p id=\"study-hint\">" + HtmlEscape(Text(TextId::WebStudyHint)) + "</p>";
        return PageFrame(context, std::string(Text(TextId::WebStudy)), body);
    }
    QueryPairs chosen;
    for (const std::string& sha : data.records) {
        chosen.emplace_back("r", sha);
    }
    body += "<form method=\"get\" action=\"/study\" class=\"filters\">";
    for (const std::string& sha : data.records) {
        body += "<input type=\"hidden\" name=\"r\" value=\"" + HtmlEscape(sha) + "\">";
    }
    body += "<label>" + HtmlEscape(Text(TextId::WebChannel)) + " <select name=\"channel\">";
    for (const std::string& channel : data.channels) {
        // The study's own channel is preselected; with no study no option is marked, so the
        // browser shows the first.
        const bool selected = data.study && data.study->channelName == channel;
        body += "<option" + std::string(selected ? " selected" : "") + ">" + HtmlEscape(channel) +
                "</option>";
    }
    body += "</select></label><button type=\"submit\">" + HtmlEscape(Text(TextId::WebApply)) +
            "</button></form>";
    if (!data.study) {
        body += "<p class=\"error\" id=\"error\">" + HtmlEscape(data.problem) + "</p>";
        return PageFrame(context, std::string(Text(TextId::WebStudy)), body);
    }
    const Study& study = *data.study;
    body += "<p id=\"study-header\">" + HtmlEscape(StudyHeaderLine(study)) + "</p>";
    if (const std::string limits = StudyLimitsLine(study); !limits.empty()) {
        body += "<p>" + HtmlEscape(limits) + "</p>";
    }
    body += "<p class=\"verdict\" id=\"verdict\">" + HtmlEscape(StudyVerdictText(study)) + "</p>";
    // The chart and PDF URLs repeat every r value and add channel, so those routes can rebuild the
    // same study; the built query is escaped again for the HTML attribute, so each & becomes
    // &amp;.
    QueryPairs pdf = chosen;
    pdf.emplace_back("channel", study.channelName);
    body += "<p><img class=\"study-chart\" id=\"study-chart\" alt=\"\" src=\"/study/chart.png?" +
            HtmlEscape(BuildQuery(pdf)) + "\"></p>";
    body += "<p><a id=\"study-pdf\" download href=\"/study/report.pdf?" +
            HtmlEscape(BuildQuery(pdf)) + "\">" + HtmlEscape(Text(TextId::WebStudyPdf)) +
            "</a></p>";
    body += TableHtml(BuildLoggerTable(study), "loggers");
    body += TableHtml(BuildSummaryTable(study), "summary");
    body += "<ul class=\"records\">";
    for (std::size_t i = 0; i < data.records.size(); ++i) {
        // Falls back to the record's SHA when names is shorter than records, so every record still
        // gets a link.
        const std::string& name = i < data.names.size() ? data.names[i] : data.records[i];
        body +=
            "<li><a href=\"" + RunPath(data.records[i]) + "\">" + HtmlEscape(name) + "</a></li>";
    }
    body += "</ul>";
    return PageFrame(context, std::string(Text(TextId::WebStudy)), body);
}
