/*
 * Writes a CSV export from two list sources into one text buffer and hands it to an AtomicFile.
 * The buffer gets the byte-order mark, the parameter rows, an optional time-zone row, the data
 * titles and then the data rows. Only the data rows flush the buffer to the file early, and the
 * file is committed only after the last write succeeds.
 */
#include "browser/CsvExport.h"

#include "model/Texts.h"

#include <string>

namespace {

// Quotes a field only when it holds a comma, quote, CR or LF, doubling each quote inside; for
// example a"b becomes "a""b", while plain text is appended unchanged.
void AppendField(std::string& out, const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

void AppendCells(std::string& out, const std::vector<std::string>& cells)
{
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0) {
            out += ',';
        }
        AppendField(out, cells[c]);
    }
    out += "\r\n";
}

void AppendTitles(std::string& out, const ListSource& list)
{
    std::vector<std::string> titles;
    for (int c = 0; c < list.ColumnCount(); ++c) {
        titles.push_back(list.Title(c));
    }
    AppendCells(out, titles);
}

// The rows of a list through one pass, flushing to the file as they grow.
bool AppendRows(std::string& out, const ListSource& list, AtomicFile* file)
{
    // One pass serves every row; Fill overwrites the same cells vector each time, so it is reused
    // across rows.
    const std::unique_ptr<ListSource::RowPass> pass = list.BeginRows();
    std::vector<std::string> cells;
    for (int r = 0; r < list.RowCount(); ++r) {
        pass->Fill(r, cells);
        AppendCells(out, cells);
        // Once the buffer passes 65536 bytes it is written and cleared, so memory stays bounded. A
        // null file never flushes, and the caller writes everything later in one piece.
        if (file != nullptr && out.size() > (1u << 16)) {
            if (!file->Write(out)) {
                return false;
            }
            out.clear();
        }
    }
    return true;
}

} // namespace

WriteResult ExportCsv(const std::filesystem::path& path, const ListSource& params,
                      const ListSource& data, const std::string& timeZone)
{
    AtomicFile file(path);
    std::string buffer = "\xEF\xBB\xBF";
    // Parameter rows stay in the buffer. The first flush in the data pass writes them ahead of the
    // data rows, which keeps the file's order.
    AppendRows(buffer, params, nullptr);
    if (!timeZone.empty()) {
        AppendField(buffer, std::string(Text(TextId::TimeZoneLabel)));
        buffer += ',';
        AppendField(buffer, timeZone);
        buffer += "\r\n";
    }
    AppendTitles(buffer, data);
    // If the file did not open, no rows are built at all. Any failed write skips Commit, and
    // Result reports why.
    if (file.IsOpen() && AppendRows(buffer, data, &file) && file.Write(buffer)) {
        file.Commit();
    }
    return file.Result();
}
