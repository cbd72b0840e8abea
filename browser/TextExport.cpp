#include "browser/TextExport.h"

#include "model/TextFormat.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::size_t kCellChars = 49;
constexpr std::size_t kTitleChars = 127;

// Appends text as UTF-16LE, cut to `limit` code units without leaving half a
// surrogate pair behind. Nearly every cell is ASCII: that is widened in place.
void AppendUtf16(std::string& out, const std::string& text, std::size_t limit)
{
    const std::size_t units = std::min(text.size(), limit);
    const std::size_t at = out.size();
    out.resize(at + 2 * units);
    char* wide = out.data() + at;
    std::size_t i = 0;
    for (; i < units && static_cast<unsigned char>(text[i]) < 0x80; ++i) {
        wide[2 * i] = text[i];
        wide[2 * i + 1] = '\0';
    }
    if (i == units) {
        return; // ASCII up to the cut: one unit per byte
    }
    out.resize(at);
    std::u16string units16 = Utf8ToUtf16(text);
    if (units16.size() > limit) {
        units16.resize(limit);
        if (!units16.empty() && units16.back() >= 0xD800 && units16.back() <= 0xDBFF) {
            units16.pop_back();
        }
    }
    for (const char16_t unit : units16) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
}

void AppendAscii(std::string& out, const char* text)
{
    for (; *text != '\0'; ++text) {
        out += *text;
        out += '\0';
    }
}

} // namespace

bool WriteListText(AtomicFile& file, const ListSource& list, bool withHeader)
{
    const int columns = list.ColumnCount();
    std::string buffer;
    if (withHeader) {
        for (int c = 0; c < columns; ++c) {
            AppendAscii(buffer, "\"");
            AppendUtf16(buffer, list.Title(c), kTitleChars);
            AppendAscii(buffer, c + 1 < columns ? "\"," : "\"\r\n");
        }
    }
    const int rows = list.RowCount();
    const std::unique_ptr<ListSource::RowPass> pass = list.BeginRows();
    std::vector<std::string> cells;
    for (int r = 0; r < rows; ++r) {
        pass->Fill(r, cells);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            AppendUtf16(buffer, cells[c], kCellChars);
            AppendAscii(buffer, c + 1 < cells.size() ? "," : "\r\n");
        }
        if (buffer.size() > (1u << 16)) {
            if (!file.Write(buffer)) {
                return false;
            }
            buffer.clear();
        }
    }
    return file.Write(buffer);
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
