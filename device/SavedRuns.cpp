/*
 * Keeps a log of saved runs, one appended line per saved record file, and answers from it whether
 * a run still has a copy on disk. Remember writes a line keyed by RunKey, followed by the escaped
 * absolute path and the escaped product string. FindCopy scans for lines with the same key and
 * opens each candidate with RecordFileHolds until one still matches. UnknownModelCopies scans
 * every line for products IdentifyModel does not recognise. Escape and Unescape reverse each other
 * over the four characters NeedsEscape picks, so paths and products may hold tabs or newlines
 * without breaking the line format.
 */
#include "device/SavedRuns.h"

#include "device/ModelIdentify.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Each SerialNo byte becomes two uppercase hex digits, then come a space and the decimal start
// time. The key holds only hex digits, decimal digits and one space, so the first tab on a line
// ends it.
std::string RunKey(const TestParam& run)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string key;
    for (const std::uint8_t byte : run.SerialNo) {
        key += kHex[byte >> 4];
        key += kHex[byte & 0x0F];
    }
    return key + ' ' + std::to_string(run.StartTime);
}

bool NeedsEscape(char c)
{
    return c == '%' || c == '\t' || c == '\n' || c == '\r';
}

// Each escaped character becomes '%' plus two uppercase hex digits: a tab (0x09) turns into "%09"
// and a '%' into "%25". Escaping '%' itself lets Unescape tell a literal percent from an escape.
std::string Escape(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        if (NeedsEscape(c)) {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reverses Escape. A '%' not followed by two uppercase hex digits, as in a trailing "%4" or in
// "%zz", makes the whole text unparseable instead of being passed through.
std::optional<std::string> Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// A line's fields after its key: path and product, unescaped; nothing for a
// line of the older form or one that does not parse.
struct SavedLine
{
    std::string path;
    std::string product;
};

// Text before the first tab is the path and text after it is the product; with no tab the product
// is empty. An empty path, or a bad escape in either field, rejects the line.
std::optional<SavedLine> ParseFields(const std::string& fields)
{
    const std::size_t tab = fields.find('\t');
    const std::optional<std::string> path = Unescape(fields.substr(0, tab));
    const std::optional<std::string> product = tab == std::string::npos
                                                   ? std::optional<std::string>("")
                                                   : Unescape(fields.substr(tab + 1));
    if (!path || path->empty() || !product) {
        return std::nullopt;
    }
    return SavedLine{*path, *product};
}

// Makes the path absolute against the current directory, falling back to the path as given when
// that fails, and drops "." and ".." parts. So "a/./b" and "a/c/../b" give the same string.
std::string NormalPath(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).lexically_normal().string();
}

// The block with its sample count left out: a file may hold fewer samples
// than the instrument announced (the model's maximum), or more than a
// still-recording instrument had when it was asked.
TestParam WithoutCount(TestParam block)
{
    // Zeroed on both sides, so the byte comparison in RecordFileHolds ignores the sample count and
    // nothing else.
    block.TestRec = 0;
    return block;
}

} // namespace

bool RecordFileHolds(const std::filesystem::path& path, const TestParam& run, int model,
                     int records)
{
    RawRecord image;
    const RecordReadResult read = ReadRecordFileChecked(image, path);
    // A file written for an instrument of unknown model is expected to read back as DeviceLQ310,
    // so that model is the one compared.
    const int written = IsKnownModel(model) ? model : DeviceLQ310;
    if (read.model != written || image.size() < kRecordHeaderSize) {
        return false;
    }
    const RecordHeader header = HeaderOf(image);
    const TestParam a = WithoutCount(header.Param);
    const TestParam b = WithoutCount(run);
    if (std::memcmp(&a, &b, sizeof a) != 0) {
        return false;
    }
    // The requested count is clamped to 0..MaxTestRec of that model. A negative count becomes 0,
    // so any file with a matching block passes. A count above the model's maximum asks only for
    // the maximum.
    const int wanted = std::min(std::max(records, 0), MaxTestRec(written));
    return header.Param.TestRec >= wanted;
}

bool SavedRuns::Remember(const TestParam& run, const std::filesystem::path& saved,
                         const std::string& product) const
{
    // Without a file nothing is stored and the call reports failure.
    if (m_file.empty()) {
        return false;
    }
    std::error_code error;
    // The error is ignored: if the directory cannot be made, the open below fails and reports it.
    std::filesystem::create_directories(m_file.parent_path(), error);
    const std::string line =
        RunKey(run) + '\t' + Escape(NormalPath(saved)) + '\t' + Escape(product) + '\n';
    // O_APPEND with one write per line lets several programs add lines without one line splitting
    // another. The 0644 mode applies only when the file is created.
    const int fd = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // A short write counts as failure.
    const bool whole = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return whole;
}

std::optional<std::filesystem::path> SavedRuns::FindCopy(const TestParam& run, int model,
                                                         int records) const
{
    if (m_file.empty()) {
        return std::nullopt;
    }
    // A missing or unreadable file leaves the stream failed, so the loop reads nothing and the
    // result is empty.
    std::ifstream in(m_file, std::ios::binary);
    // The tab after the key keeps a longer start time that merely begins with the same digits from
    // matching, e.g. start 12 against a line for 123.
    const std::string key = RunKey(run) + '\t';
    std::string line;
    // Only the files of this serial number and start are opened; a moved or
    // deleted one no longer counts.
    while (std::getline(in, line)) {
        if (!line.starts_with(key)) {
            continue;
        }
        const std::optional<SavedLine> saved = ParseFields(line.substr(key.size()));
        // The first line whose file still holds the run wins; later lines for the same run are not
        // read.
        if (saved && RecordFileHolds(saved->path, run, model, records)) {
            return std::filesystem::path(saved->path);
        }
    }
    return std::nullopt;
}

std::map<std::string, std::string> SavedRuns::UnknownModelCopies() const
{
    std::map<std::string, std::string> copies;
    if (m_file.empty()) {
        return copies;
    }
    std::ifstream in(m_file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // The key ends at the first tab, whatever run it names. Lines without a tab are skipped.
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        const std::optional<SavedLine> saved = ParseFields(line.substr(tab + 1));
        if (saved && !saved->product.empty() && IdentifyModel(saved->product) == DeviceNone) {
            // Keyed by the normalised path, so a file remembered several times appears once, with
            // the product taken from its last line.
            copies[NormalPath(saved->path)] = saved->product;
        }
    }
    return copies;
}
