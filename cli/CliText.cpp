#include "cli/CliText.h"

#include "cli/CliContext.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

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

std::string_view ReasonText(RecordReadError error)
{
    switch (error) {
    case RecordReadError::TooShort:
        return Text(TextId::CliReasonTooShort);
    case RecordReadError::UnknownMagic:
        return Text(TextId::CliReasonUnknownMagic);
    default:
        return Text(TextId::CliReasonCannotOpen);
    }
}

} // namespace

void PrintCannotOpen(const std::string& path, RecordReadError error)
{
    const std::string message = FormatPrintf(Text(TextId::FileCannotBeOpened).data(), path.c_str());
    PrintError(OneLineText(message) + " (" + std::string(ReasonText(error)) + ")");
}
