/*
 * Decides the steps to collect a run from the instrument and turns a naming pattern with
 * {placeholders} into a relative record path. Placeholder fills in model, serial, name and time
 * texts, made safe for file names. ExpandNaming rejects patterns that are unclosed, unknown, empty
 * or leave the folder. CheckNaming runs the same expansion on fixed sample facts, so a pattern is
 * judged before any download. UnusedRecordPath then adds a "-n" counter until the name is free.
 */
#include "device/CollectPlan.h"

#include "model/DeviceModel.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <cstring>

namespace {

constexpr std::string_view kDefaultTimeFormat = "%Y%m%d-%H%M";

// A value taken into a file name: a path separator or a control character
// would make a folder or a name no one can type.
std::string FileSafe(std::string_view text, bool asciiOnly)
{
    // Letters, digits, '-' and '.' pass. Every other ASCII byte becomes '_', so "a/b c" gives
    // "a_b_c". Bytes of 0x80 and above pass only when asciiOnly is false.
    std::string safe;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                           (c >= 'a' && c <= 'z') || c == '-' || c == '.';
        const bool other = !asciiOnly && u >= 0x80;
        safe += plain || other ? c : '_';
    }
    return safe;
}

std::string SerialOf(const TestParam& run)
{
    const auto* text = reinterpret_cast<const char*>(run.SerialNo);
    // The serial number is one byte per character; its UTF-8 is only ASCII-safe.
    return FileSafe(std::string_view(text, ::strnlen(text, sizeof run.SerialNo)), true);
}

std::string NameOf(const TestParam& run)
{
    const std::u16string name = TestNameOf(run);
    std::string utf8;
    // The test name is UTF-16 and is converted to UTF-8 before filtering, so its non-ASCII letters
    // survive.
    for (const char16_t c : name) {
        AppendUtf8(utf8, c);
    }
    return FileSafe(utf8, false);
}

// The text a placeholder stands for; false for an unknown one.
bool Placeholder(std::string_view inside, const NamingFacts& facts, std::string& out)
{
    // Only times take a format after a colon. "{model:x}" is not plain and counts as unknown,
    // while a bare "{start}" uses kDefaultTimeFormat.
    const std::size_t colon = inside.find(':');
    const std::string_view name = inside.substr(0, colon);
    const std::string_view format =
        colon == std::string_view::npos ? kDefaultTimeFormat : inside.substr(colon + 1);
    const bool plain = colon == std::string_view::npos;
    if (name == "model" && plain) {
        const std::string_view model = ModelPrefix(facts.model);
        // A model with no prefix falls back to "LQ".
        out += model.empty() ? "LQ" : model;
    } else if (name == "serial" && plain) {
        out += SerialOf(facts.run);
    } else if (name == "name" && plain) {
        out += NameOf(facts.run);
    } else if (name == "start" || name == "download") {
        // "start" falls back to the download time when the run's StartTime is 0. "download" always
        // uses the download time.
        const std::int64_t when =
            name == "start" && facts.run.StartTime != 0 ? facts.run.StartTime : facts.downloadUtc;
        out += FormatLocalTime(when, format);
    } else {
        return false;
    }
    return true;
}

} // namespace

std::vector<CollectStep> PlanCollect(const CollectFacts& facts, const CollectWishes& wishes)
{
    // With no run, or a run already saved, there is nothing to collect.
    if (!facts.hasRun || facts.runSaved) {
        return {};
    }
    std::vector<CollectStep> steps{CollectStep::Download, CollectStep::Verify,
                                   CollectStep::Catalogue};
    if (wishes.setTime) {
        steps.push_back(CollectStep::SetTime);
    }
    if (wishes.restart) {
        steps.push_back(CollectStep::Restart);
    }
    return steps;
}

std::variant<std::filesystem::path, std::string> ExpandNaming(std::string_view naming,
                                                              const NamingFacts& facts)
{
    std::string name;
    for (std::size_t i = 0; i < naming.size();) {
        const std::size_t open = naming.find('{', i);
        // When there is no '{', npos as the count copies the rest of the pattern.
        name += naming.substr(i, open == std::string_view::npos ? open : open - i);
        if (open == std::string_view::npos) {
            break;
        }
        const std::size_t close = naming.find('}', open);
        if (close == std::string_view::npos) {
            return std::string(Text(TextId::NamingUnclosedBrace));
        }
        const std::string inside(naming.substr(open + 1, close - open - 1));
        if (!Placeholder(inside, facts, name)) {
            return FormatPrintf(Text(TextId::NamingUnknownPlaceholder).data(), inside.c_str());
        }
        i = close + 1;
    }
    const std::filesystem::path path(name);
    bool empty = true;
    for (const std::filesystem::path& part : path) {
        if (part == "..") {
            return FormatPrintf(Text(TextId::NamingLeavesFolder).data(), name.c_str());
        }
        // A path counts as empty only when every part is empty, "." or "/". With an empty name the
        // loop never runs and empty stays true, so name.back() below is never reached on an empty
        // string.
        empty = empty && (part.empty() || part == "." || part == "/");
    }
    // has_root_path also catches a root name without a separator, which is_absolute alone can
    // pass.
    if (path.is_absolute() || path.has_root_path()) {
        return FormatPrintf(Text(TextId::NamingLeavesFolder).data(), name.c_str());
    }
    if (empty || name.back() == '/') {
        return std::string(Text(TextId::NamingEmpty));
    }
    // lexically_normal drops "." parts: "a/./b" becomes "a/b".
    return path.lexically_normal();
}

std::string CheckNaming(std::string_view naming)
{
    // Fixed sample facts give every placeholder a value, so only the pattern's own shape can fail.
    NamingFacts sample;
    sample.model = DeviceLQ310;
    std::memcpy(sample.run.SerialNo, "S1", 2);
    SetTestName(sample.run, u"T");
    sample.run.StartTime = 1765800000;
    sample.downloadUtc = 1765900000;
    const auto expanded = ExpandNaming(naming, sample);
    if (const auto* why = std::get_if<std::string>(&expanded)) {
        return *why;
    }
    return {};
}

std::filesystem::path UnusedRecordPath(const std::filesystem::path& folder,
                                       const std::filesystem::path& stem)
{
    const std::string extension = "." + std::string(Text(TextId::DeviceRecordExtension));
    const std::string base = (folder / stem).string();
    std::filesystem::path candidate = base + extension;
    const auto taken = [](const std::filesystem::path& path) {
        std::error_code error;
        // A dangling link counts: writing through it would make a file elsewhere.
        return std::filesystem::exists(std::filesystem::symlink_status(path, error));
    };
    // The first taken name tries base-2, then base-3, and so on. Past 9999 the last candidate is
    // returned even though it is taken.
    for (int n = 2; taken(candidate); ++n) {
        if (n > 9999) {
            break; // a folder this full gets the last name; the save still refuses to replace
        }
        candidate = base + '-' + std::to_string(n) + extension;
    }
    return candidate;
}
