#include "browser/CsvExport.h"

#include <fstream>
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
    for (int c = 0; c < list.ColumnCount(); ++c) {
        if (c > 0) {
            out += ',';
        }
        AppendField(out, row < 0 ? list.Title(c) : list.Cell(row, c));
    }
    out += "\r\n";
}

} // namespace

bool ExportCsv(const std::filesystem::path& path, const ListSource& params, const ListSource& data)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return false;
    }
    std::string buffer = "\xEF\xBB\xBF";
    for (int r = 0; r < params.RowCount(); ++r) {
        AppendRow(buffer, params, r);
    }
    AppendRow(buffer, data, -1);
    for (int r = 0; r < data.RowCount(); ++r) {
        AppendRow(buffer, data, r);
        if (buffer.size() > (1u << 16)) {
            file.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    file.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    file.close();
    return static_cast<bool>(file);
}
