#include "browser/TextExport.h"

#include "model/TextFormat.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kCellChars = 49;
constexpr std::size_t kTitleChars = 127;
constexpr std::size_t kBlockBytes = 1u << 16;

// The file's bytes gathered into blocks of about 64 KiB: a row costs no
// allocation and no zero-filling, and the disk sees few writes.
class BlockWriter
{
public:
    explicit BlockWriter(AtomicFile& file) : m_file(file), m_block(kBlockBytes) {}

    // Room for `bytes` more at the returned place, after writing out what is
    // gathered when it would not fit; null when that write failed.
    char* Room(std::size_t bytes)
    {
        if (m_used + bytes > m_block.size()) {
            if (!Flush()) {
                return nullptr;
            }
            if (bytes > m_block.size()) {
                m_block.resize(bytes);
            }
        }
        return m_block.data() + m_used;
    }
    void Used(std::size_t bytes) { m_used += bytes; }
    bool Flush()
    {
        const bool written = m_file.Write(m_block.data(), m_used);
        m_used = 0;
        return written;
    }

private:
    AtomicFile& m_file;
    std::vector<char> m_block;
    std::size_t m_used = 0;
};

// Widens `text` to UTF-16LE at `to`, four bytes at a time through a 64-bit
// word where the machine is little-endian; false when the text is not all
// ASCII, and what was written then counts for nothing.
bool WidenAscii(std::string_view text, char* to)
{
    const char* from = text.data();
    const std::size_t count = text.size();
    std::uint32_t high = 0;
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= count; i += 4) {
            std::uint32_t four = 0;
            std::memcpy(&four, from + i, 4);
            high |= four;
            std::uint64_t wide = four;
            wide = (wide | (wide << 16)) & 0x0000FFFF0000FFFFu;
            wide = (wide | (wide << 8)) & 0x00FF00FF00FF00FFu;
            std::memcpy(to + 2 * i, &wide, 8);
        }
    }
    for (; i < count; ++i) {
        high |= static_cast<unsigned char>(from[i]);
        to[2 * i] = from[i];
        to[2 * i + 1] = '\0';
    }
    return (high & 0x80808080u) == 0;
}

// Appends text as UTF-16LE, cut to `limit` code units without leaving half a
// surrogate pair behind. Nearly every cell is ASCII: that is widened in place.
bool AppendUtf16(BlockWriter& out, std::string_view text, std::size_t limit)
{
    const std::size_t units = std::min(text.size(), limit);
    char* wide = out.Room(2 * units);
    if (wide == nullptr) {
        return false;
    }
    if (WidenAscii(text.substr(0, units), wide)) {
        out.Used(2 * units); // ASCII up to the cut: one unit per byte
        return true;
    }
    std::u16string units16 = Utf8ToUtf16(text);
    if (units16.size() > limit) {
        units16.resize(limit);
        if (!units16.empty() && units16.back() >= 0xD800 && units16.back() <= 0xDBFF) {
            units16.pop_back();
        }
    }
    wide = out.Room(2 * units16.size());
    if (wide == nullptr) {
        return false;
    }
    for (const char16_t unit : units16) {
        *wide++ = static_cast<char>(unit & 0xFF);
        *wide++ = static_cast<char>(unit >> 8);
    }
    out.Used(2 * units16.size());
    return true;
}

bool AppendAscii(BlockWriter& out, std::string_view text)
{
    return AppendUtf16(out, text, text.size());
}

enum class RowOutcome
{
    Written,
    NotPlain, // to be written cell by cell
    WriteFailed
};

// A row whose cells are all ASCII and within the cut, as a record's rows
// are, widened with its separators into one piece of room. Any other row is
// NotPlain, with nothing counted.
RowOutcome AppendPlainRow(BlockWriter& out, const std::vector<std::string>& cells)
{
    if (cells.empty()) {
        return RowOutcome::NotPlain; // an empty row writes nothing
    }
    std::size_t units = cells.size() + 1; // the commas and CR LF
    for (const std::string& cell : cells) {
        if (cell.size() > kCellChars) {
            return RowOutcome::NotPlain;
        }
        units += cell.size();
    }
    char* const room = out.Room(2 * units);
    if (room == nullptr) {
        return RowOutcome::WriteFailed;
    }
    char* wide = room;
    for (const std::string& cell : cells) {
        if (!WidenAscii(cell, wide)) {
            return RowOutcome::NotPlain;
        }
        wide += 2 * cell.size();
        wide[0] = ',';
        wide[1] = '\0';
        wide += 2;
    }
    wide[-2] = '\r'; // the last comma
    wide[0] = '\n';
    wide[1] = '\0';
    out.Used(2 * units);
    return RowOutcome::Written;
}

} // namespace

bool WriteListText(AtomicFile& file, const ListSource& list, bool withHeader)
{
    BlockWriter out(file);
    const int columns = list.ColumnCount();
    if (withHeader) {
        for (int c = 0; c < columns; ++c) {
            if (!AppendAscii(out, "\"") || !AppendUtf16(out, list.Title(c), kTitleChars) ||
                !AppendAscii(out, c + 1 < columns ? "\"," : "\"\r\n")) {
                return false;
            }
        }
    }
    const int rows = list.RowCount();
    const std::unique_ptr<ListSource::RowPass> pass = list.BeginRows();
    std::vector<std::string> cells;
    for (int r = 0; r < rows; ++r) {
        pass->Fill(r, cells);
        const RowOutcome plain = AppendPlainRow(out, cells);
        if (plain == RowOutcome::WriteFailed) {
            return false;
        }
        if (plain == RowOutcome::Written) {
            continue;
        }
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (!AppendUtf16(out, cells[c], kCellChars) ||
                !AppendAscii(out, c + 1 < cells.size() ? "," : "\r\n")) {
                return false;
            }
        }
    }
    return out.Flush();
}

WriteResult ExportText(const std::filesystem::path& path, const ListSource& params,
                       const ListSource& data)
{
    AtomicFile file(path);
    if (file.IsOpen() && file.Write("\xFF\xFE", 2) && WriteListText(file, params, false) &&
        WriteListText(file, data, true)) {
        file.Commit();
    }
    return file.Result();
}
