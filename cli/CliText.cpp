#include "cli/CliText.h"

#include "cli/CliContext.h"
#include "model/AtomicFile.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

#include <filesystem>

std::string OneLineText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != '\n') {
            out += c;
        } else if (out.empty() || out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

namespace {

void AppendHex(std::string& out, const char* prefix, unsigned value, int digits)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kHex[(value >> shift) & 0xF];
    }
}

// Length of the well-formed UTF-8 sequence at text[at], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0xC2   ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // Overlong forms and surrogates are not UTF-8.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
        return 0;
    }
    return length;
}

} // namespace

std::string TerminalSafe(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            AppendHex(out, "\\x", c, 2);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = Utf8Length(text, i); length == 0) {
            AppendHex(out, "\\x", c, 2);
            ++i;
        } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // C1 controls: U+009B alone opens an escape sequence on many terminals.
            AppendHex(out, "\\u", static_cast<unsigned char>(text[i + 1]), 4);
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

void PrintCannotOpen(const std::string& path, RecordReadError error)
{
    const std::string message = FormatPrintf(Text(TextId::FileCannotBeOpened).data(), path.c_str());
    PrintError(OneLineText(message) + " (" + std::string(RecordReadReason(error)) + ")");
}

void WarnIfTruncated(const std::string& note)
{
    if (!note.empty()) {
        PrintError(std::string(Text(TextId::CliWarning)) + ": " + note);
    }
}

bool MayWriteOutput(const std::string& input, const std::string& out, bool force,
                    TextId outputIsInput)
{
    if (SameFile(input, out)) {
        PrintError(FormatPrintf(Text(outputIsInput).data(), out.c_str()));
        return false;
    }
    std::error_code ignored;
    if (!force && std::filesystem::exists(std::filesystem::symlink_status(out, ignored))) {
        PrintError(FormatPrintf(Text(TextId::CliOutputExists).data(), out.c_str()));
        return false;
    }
    return true;
}
