#include "browser/CsvExport.h"

#include "model/Texts.h"

#include <string>

namespace {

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

void AppendRow(std::string& out, const ListSource& list, int row)
{
    if (row < 0) {
        for (int c = 0; c < list.ColumnCount(); ++c) {
            if (c > 0) {
                out += ',';
            }
            AppendField(out, list.Title(c));
        }
    } else {
        const std::vector<std::string> cells = list.RowCells(row);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) {
                out += ',';
            }
            AppendField(out, cells[c]);
        }
    }
    out += "\r\n";
}

} // namespace

WriteResult ExportCsv(const std::filesystem::path& path, const ListSource& params,
                      const ListSource& data, const std::string& timeZone)
{
    AtomicFile file(path);
    std::string buffer = "\xEF\xBB\xBF";
    for (int r = 0; r < params.RowCount(); ++r) {
        AppendRow(buffer, params, r);
    }
    if (!timeZone.empty()) {
        AppendField(buffer, std::string(Text(TextId::TimeZoneLabel)));
        buffer += ',';
        AppendField(buffer, timeZone);
        buffer += "\r\n";
    }
    AppendRow(buffer, data, -1);
    for (int r = 0; r < data.RowCount() && file.IsOpen(); ++r) {
        AppendRow(buffer, data, r);
        if (buffer.size() > (1u << 16) && file.Write(buffer)) {
            buffer.clear();
        }
    }
    if (file.IsOpen() && file.Write(buffer)) {
        file.Commit();
    }
    return file.Result();
}
