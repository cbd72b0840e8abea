/*
 * Wraps each page body in the shared HTML document. The frame holds the head with the title and
 * stylesheet, a navigation bar with Library, Study and Audit Trail links, and a link to the same
 * page in the other language. It adds a sign-out form when someone is signed in and a footer with
 * the local time zone. The body and scripts are inserted as given, so callers escape their own
 * content, while every text added here is escaped. Small helpers shared by the other pages sit
 * alongside: the run path, the error and sign-in pages, and the report table.
 */
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/TimeZoneText.h"
#include "web/Html.h"
#include "web/Pages.h"

#include <ctime>

namespace {

// The current page with lang=xx in place of any language it had.
std::string WithLanguage(const std::string& path, const char* lang)
{
    // Without a '?', substr up to npos keeps the whole path as the base and no pairs are kept.
    const std::size_t question = path.find('?');
    std::string base = path.substr(0, question);
    QueryPairs kept;
    if (question != std::string::npos) {
        // If the query fails to parse, all its pairs are dropped and only the new lang remains.
        if (const std::optional<QueryPairs> pairs = ParseQuery(path.substr(question + 1))) {
            for (const auto& pair : *pairs) {
                if (pair.first != "lang") {
                    kept.push_back(pair);
                }
            }
        }
    }
    // The new lang goes last and replaces any earlier one, so a query of lang and page keeps page
    // and ends with the new lang.
    kept.emplace_back("lang", lang);
    return base + "?" + BuildQuery(kept);
}

} // namespace

std::string RunPath(const std::string& sha256)
{
    return "/run/" + sha256;
}

std::string PageFrame(const PageContext& context, const std::string& title, const std::string& body,
                      const std::string& scripts)
{
    // The edition picks both the html lang attribute and the target of the language link, which
    // always points at the other edition.
    const bool chinese = CurrentEdition() == Edition::Chinese;
    std::string html = "<!DOCTYPE html>\n<html lang=\"";
    html += chinese ? "zh-CN" : "en";
    html += "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
            "content=\"width=device-width, initial-scale=1\"><title>";
    html += HtmlEscape(title) + " - " + HtmlEscape(Text(TextId::WebTitle));
    html += "</title><link rel=\"stylesheet\" href=\"/static/quorvel.css\">";
    html += "</head><body><header><nav>";
    html += "<span class=\"brand\">" + HtmlEscape(Text(TextId::WebTitle)) + "</span>";
    html += "<a href=\"/library\">" + HtmlEscape(Text(TextId::AppViewLibrary)) + "</a>";
    html += "<a href=\"/study\">" + HtmlEscape(Text(TextId::WebStudy)) + "</a>";
    html += "<a href=\"/audit\">" + HtmlEscape(Text(TextId::AuditPageTitle)) + "</a>";
    html += "<a class=\"lang\" id=\"lang\" href=\"" +
            HtmlEscape(WithLanguage(context.path, chinese ? "en" : "zh")) + "\">" +
            HtmlEscape(Text(TextId::WebOtherLanguage)) + "</a>";
    // The sign-out form is shown only for a signed-in user and carries the session's form token in
    // a hidden field.
    if (!context.user.empty()) {
        html += "<form class=\"signout\" method=\"post\" action=\"/signout\">"
                "<input type=\"hidden\" name=\"token\" value=\"" +
                HtmlEscape(context.token) + "\"><span>" + HtmlEscape(context.user) +
                "</span> <button type=\"submit\">" + HtmlEscape(Text(TextId::WebSignOut)) +
                "</button></form>";
    }
    html += "</nav></header><main><h1>" + HtmlEscape(title) + "</h1>\n";
    html += body;
    // The time zone text is computed from the clock at render time.
    html += "</main><footer>" + HtmlEscape(LocalTimeZoneText(std::time(nullptr))) + "</footer>";
    // Scripts go after the footer, just before the body closes.
    html += scripts;
    html += "</body></html>\n";
    return html;
}

std::string ErrorPage(const PageContext& context, int status, const std::string& message)
{
    // The status number alone is the page title, and the message is escaped into the body.
    return PageFrame(context, std::to_string(status),
                     "<p class=\"error\" id=\"error\">" + HtmlEscape(message) + "</p>");
}

// Cells are escaped one by one. Each row is written with however many cells it holds, with no
// padding to the header's width, and an empty cssClass leaves out the class attribute.
std::string ReportTableHtml(const ReportTable& table, const std::string& cssClass)
{
    std::string html = "<table";
    if (!cssClass.empty()) {
        html += " class=\"" + HtmlEscape(cssClass) + "\"";
    }
    html += "><thead><tr>";
    for (const std::string& cell : table.header) {
        html += "<th>" + HtmlEscape(cell) + "</th>";
    }
    html += "</tr></thead><tbody>";
    for (const std::vector<std::string>& row : table.rows) {
        html += "<tr>";
        for (const std::string& cell : row) {
            html += "<td>" + HtmlEscape(cell) + "</td>";
        }
        html += "</tr>";
    }
    html += "</tbody></table>";
    return html;
}

std::string SignInPage(const PageContext& context, const std::string& message,
                       const std::string& next)
{
    // The next value rides in a hidden field so the sign-in post carries it back. The message
    // paragraph appears only when the message is non-empty.
    std::string body;
    if (!message.empty()) {
        body += "<p class=\"error\" id=\"error\">" + HtmlEscape(message) + "</p>";
    }
    body += "<form method=\"post\" action=\"/signin\" class=\"signin\">"
            "<input type=\"hidden\" name=\"next\" value=\"" +
            HtmlEscape(next) + "\"><label>" + HtmlEscape(Text(TextId::CatSettingsUser)) +
            " <input name=\"user\" autocomplete=\"username\" required></label><label>" +
            HtmlEscape(Text(TextId::CatSettingsPassword)) +
            " <input name=\"password\" type=\"password\" autocomplete=\"current-password\" "
            "required></label><button type=\"submit\">" +
            HtmlEscape(Text(TextId::WebSignIn)) + "</button></form>";
    return PageFrame(context, std::string(Text(TextId::WebSignIn)), body);
}
