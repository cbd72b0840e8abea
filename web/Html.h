#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text that goes into a page or a link. Pure functions, any thread.

// `text` made safe for an HTML text node or a quoted attribute value: & < > "
// and ' become entities, and bytes that are not UTF-8 become U+FFFD, so
// nothing the catalogue holds (a test name with "<script>") can become markup.
std::string HtmlEscape(std::string_view text);

// A JSON string literal (with its quotes) that is also safe inside HTML:
// < > & and the line separators are written as \u escapes.
std::string JsonString(std::string_view text);

// Percent-encodes everything but the unreserved characters (RFC 3986).
std::string UrlEncode(std::string_view text);
// Decodes %XX and '+' (as a space, in queries); nothing for a malformed
// escape or a decoded NUL.
std::optional<std::string> UrlDecode(std::string_view text, bool plusIsSpace);

// The pairs of a query string ("a=1&b=x%20y"), in order, names repeated as
// given; nothing when one of them is not well formed.
using QueryPairs = std::vector<std::pair<std::string, std::string>>;
std::optional<QueryPairs> ParseQuery(std::string_view query);
// The query string of `pairs`, each part encoded.
std::string BuildQuery(const QueryPairs& pairs);
