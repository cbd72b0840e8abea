/*
 * Finds and reads the user's parameter templates, and keeps the running number that templates use
 * for {n}. Both live in a "templates" folder beside the pending-records file. LoadTemplateArgument
 * turns a command-line word into a parsed template and prints why on stderr when it cannot.
 * NextRunningNumber reads the stored number and KeepRunningNumber writes the one actually used, so
 * they work as a pair.
 */
#include "cli/CliTemplates.h"

#include "catalogue/PendingRecords.h"
#include "cli/CliContext.h"
#include "model/AtomicFile.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::filesystem::path RunningNumberFile()
{
    return TemplatesFolder() / "running-number";
}

} // namespace

std::filesystem::path TemplatesFolder()
{
    return PendingRecordsFile().parent_path() / "templates";
}

std::optional<ParsedTemplate> LoadTemplateArgument(const std::string& argument)
{
    std::filesystem::path path(argument);
    std::error_code error;
    // A path that exists is always read as a file, even when it also looks like a template name;
    // only a missing path that passes IsTemplateName is looked up in the templates folder.
    if (!std::filesystem::exists(path, error) && IsTemplateName(argument)) {
        path = TemplatePath(TemplatesFolder(), argument);
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        PrintError(FormatPrintf(Text(TextId::CliTemplateUnreadable).data(), argument.c_str(),
                                std::strerror(errno)));
        return std::nullopt;
    }
    if (!in.is_open()) {
        PrintError(FormatPrintf(Text(TextId::CliTemplateUnreadable).data(), argument.c_str(),
                                std::strerror(ENOENT)));
        return std::nullopt;
    }
    auto parsed = ParseTemplate(text.str());
    if (const auto* why = std::get_if<TemplateError>(&parsed)) {
        PrintError(FormatPrintf(Text(TextId::CliTemplateRefused).data(), argument.c_str(),
                                why->Text().c_str()));
        return std::nullopt;
    }
    ParsedTemplate result = std::get<ParsedTemplate>(std::move(parsed));
    // A template that names itself keeps that name; otherwise the file's stem stands in, so
    // "night.tpl" becomes "night".
    if (result.name.empty()) {
        result.name = path.stem().string();
    }
    return result;
}

long long NextRunningNumber()
{
    std::ifstream in(RunningNumberFile());
    long long last = 0;
    // A missing file, unreadable text or a negative number all start over at 0, so the number
    // handed out is 1.
    if (!(in >> last) || last < 0) {
        last = 0;
    }
    return last + 1;
}

std::string KeepRunningNumber(long long number)
{
    std::error_code ignored;
    // The folder is created first so the first save has somewhere to go; any failure here is left
    // for the atomic write to report.
    std::filesystem::create_directories(TemplatesFolder(), ignored);
    const std::string text = std::to_string(number) + "\n";
    return WriteFailureText(WriteFileAtomically(RunningNumberFile(), text.data(), text.size()));
}
