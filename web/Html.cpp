/*
 * Handles text escaping and query strings for pages and links. HtmlEscape and JsonString both walk
 * the text with Utf8Length, which passes well-formed sequences through whole. A bad byte is
 * replaced with U+FFFD one byte at a time, so the scan picks up again at the next byte. UrlEncode
 * and UrlDecode work on each name and value for BuildQuery and ParseQuery.
 */
#include "web/Html.h"

#include <array>
#include <cstdint>

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    std::uint32_t min = 0;
    // ASCII is a single byte and needs no further checks.
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed.
    if (at + length > text.size()) {
        return 0;
    }
    // Masks off the lead's length bits: 0x7F >> 2 keeps 5 bits for a two-byte lead, >> 3 keeps 4
    // bits, and >> 4 keeps 3.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Refuses overlong forms, values above U+10FFFF and UTF-16 surrogates; for example C0 80
    // decodes to 0, which is under the minimum of 0x80.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

} // namespace

std::string HtmlEscape(std::string_view text)
{
    std::string out;
    // Leaves room for some entities; the string grows if more are needed.
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '\0':
            out += kReplacement;
            break;
        default: {
            const std::size_t length = Utf8Length(text, i);
            // Advancing only one byte lets a valid byte that follows still be kept, as in "\xC3("
            // where the ( survives.
            if (length == 0) {
                out += kReplacement;
                ++i;
                continue;
            }
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        }
        ++i;
    }
    return out;
}

std::string JsonString(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == '\'') {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const std::size_t length = Utf8Length(text, i);
            if (length == 0) {
                out += "\\ufffd";
                ++i;
                continue;
            }
            const std::string_view sequence = text.substr(i, length);
            // U+2028 and U+2029 end a line in older script parsers.
            if (sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9") {
                out += sequence == "\xE2\x80\xA8" ? "\\u2028" : "\\u2029";
            } else {
                out.append(sequence);
            }
            i += length;
            continue;
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string UrlEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::optional<std::string> UrlDecode(std::string_view text, bool plusIsSpace)
{
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Needs two more characters after the %: for "%4", i + 2 equals the size and the
            // escape is refused.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = hex(text[i + 1]);
            const int low = hex(text[i + 2]);
            // %00 is refused so that no decoded text holds a NUL.
            if (high < 0 || low < 0 || (high == 0 && low == 0)) {
                return std::nullopt;
            }
            // For example, %2F gives 2 * 16 + 15 = 47, a slash.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<QueryPairs> ParseQuery(std::string_view query)
{
    QueryPairs pairs;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        // Consumes up to and past the next &; an empty part, as in a&&b or after a trailing &, is
        // skipped.
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (part.empty()) {
            continue;
        }
        // Without an = the whole part is the name and the value is empty.
        const std::size_t eq = part.find('=');
        const std::optional<std::string> name = UrlDecode(part.substr(0, eq), true);
        const std::optional<std::string> value = UrlDecode(
            eq == std::string_view::npos ? std::string_view{} : part.substr(eq + 1), true);
        // One bad pair refuses the whole query, and so does an empty name, as in =v.
        if (!name || !value || name->empty()) {
            return std::nullopt;
        }
        pairs.emplace_back(*name, *value);
    }
    return pairs;
}

std::string BuildQuery(const QueryPairs& pairs)
{
    std::string out;
    for (const auto& [name, value] : pairs) {
        // UrlEncode writes a space as %20 and + as %2B, so ParseQuery, which reads + as a space,
        // still gets the text back exactly.
        out += (out.empty() ? "" : "&") + UrlEncode(name) + "=" + UrlEncode(value);
    }
    return out;
}
