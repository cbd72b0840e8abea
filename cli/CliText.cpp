/*
 * Turns program text into terminal output: message-box text flattened to one line, errors and
 * warnings on stderr, a guard against overwriting files, and column tables on stdout. The
 * functions are independent of each other; PrintTable measures every cell through DisplayWidth
 * before it prints any line.
 */
#include "cli/CliText.h"

#include "cli/CliContext.h"
#include "model/AtomicFile.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/VisibleText.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

std::string OneLineText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Example: "a\nb" gives "a b", "a \nb" also gives "a b", and "a\n\nb" gives "a b" because the
    // second break finds a blank already before it.
    for (const char c : text) {
        if (c != '\n') {
            out += c;
        } else if (out.empty() || out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

std::string TerminalSafe(std::string_view text)
{
    return VisibleText(text);
}

void PrintCannotOpen(const std::string& path, RecordReadError error)
{
    const std::string message = FormatPrintf(Text(TextId::FileCannotBeOpened).data(), path.c_str());
    // The message is flattened first so the reason follows it on the same stderr line.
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
    // symlink_status looks at the link itself, so an existing link, even one pointing nowhere, is
    // refused without --force.
    if (!force && std::filesystem::exists(std::filesystem::symlink_status(out, ignored))) {
        PrintError(FormatPrintf(Text(TextId::CliOutputExists).data(), out.c_str()));
        return false;
    }
    return true;
}

namespace {

// Terminal columns of a text: CJK characters take two.
std::size_t DisplayWidth(const std::string& text)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // UTF-8 continuation bytes add nothing and a lead byte counts once for its whole
        // character, so "é" (two bytes) is one column and a three-byte character from U+3000 up is
        // two.
        if ((c & 0xC0) == 0x80) {
            continue;
        }
        width += c >= 0xE3 ? 2 : 1; // lead bytes from U+3000 up
    }
    return width;
}

} // namespace

void PrintTable(const StatsTable& table)
{
    // Columns follow the header: cells past the header's count are neither measured nor printed.
    std::vector<std::size_t> widths(table.header.size(), 0);
    auto measure = [&widths](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], DisplayWidth(cells[i]));
        }
    };
    measure(table.header);
    for (const auto& row : table.rows) {
        measure(row);
    }
    auto print = [&widths](const std::vector<std::string>& cells) {
        std::string line;
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
            line += cells[i];
            if (i + 1 < cells.size()) {
                // Padding is the column's width minus this cell's width, plus the two-blank gap;
                // the last cell gets none, so lines carry no trailing blanks. Example: in a column
                // 5 wide, "ab" is followed by 5 blanks.
                line += std::string(widths[i] - DisplayWidth(cells[i]) + 2, ' ');
            }
        }
        std::cout << line << '\n';
    };
    print(table.header);
    for (const auto& row : table.rows) {
        print(row);
    }
}
