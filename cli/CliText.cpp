#include "cli/CliText.h"

#include "cli/CliContext.h"
#include "model/AtomicFile.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/VisibleText.h"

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

std::string TerminalSafe(std::string_view text)
{
    return VisibleText(text);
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
