/*
 * Picks an export writer from the chosen file name and, for CSV, wraps the data and parameter
 * lists so that their times use the four-digit-year form. It also trims chosen names and builds
 * the name proposed for a record's first export. The workbook and text writers get the lists
 * exactly as shown.
 */
#include "browser/Export.h"

#include "browser/CsvExport.h"
#include "browser/ExcelExport.h"
#include "browser/TextExport.h"
#include "model/ParamRows.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/TimeZoneText.h"

#include <algorithm>
#include <ctime>

namespace {

// Folds only ASCII letters to lower case, so ".XLSX" matches ".xlsx" but other bytes must match
// exactly.
bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size()) {
        return false;
    }
    return std::equal(suffix.begin(), suffix.end(),
                      text.end() - static_cast<std::ptrdiff_t>(suffix.size()), [](char a, char b) {
                          auto lower = [](char c) {
                              return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
                          };
                          return lower(a) == lower(b);
                      });
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The data list as a CSV reader gets it: the list's cells, but its times in
// the four-digit-year form, since a CSV is read by programs and people who
// never saw the list.
class IsoTimeList : public ListSource
{
public:
    explicit IsoTimeList(const RecordTable& data) : m_data(data) {}
    int ColumnCount() const override { return m_data.ColumnCount(); }
    int RowCount() const override { return m_data.RowCount(); }
    std::string Title(int column) const override { return m_data.Title(column); }
    // Only in-range cells of a DateTime column are replaced with the row's ISO local time. Every
    // other cell, including an out-of-range one, comes from the wrapped table unchanged.
    std::string Cell(int row, int column) const override
    {
        const auto& columns = m_data.Columns();
        if (column >= 0 && column < ColumnCount() && row >= 0 && row < RowCount() &&
            columns[static_cast<std::size_t>(column)].type == ColumnType::DateTime) {
            return IsoLocalTimeText(m_data.RowTime(row));
        }
        return m_data.Cell(row, column);
    }
    // The row pass that the CSV writer uses must give the same time form as Cell, so the ISO
    // format is passed to the table's own pass.
    std::unique_ptr<RowPass> BeginRows() const override { return m_data.BeginRows(kIsoTimeFormat); }

private:
    const RecordTable& m_data;
};

// The parameter list with its times in the same form as the CSV's rows.
ParamTable IsoTimeParams(const RecordTable& data, const ParamTable& params)
{
    // Without a record there is no parameter block to reformat, so the shown list is returned as
    // it is.
    const TestRecord* record = data.Record();
    if (record == nullptr) {
        return params;
    }
    const TestParam& block = record->Header.Param;
    const int model = record->DeviceType;
    // The parameter lines are rebuilt from the record's block and device type, with their times
    // converted, instead of being edited in the shown table.
    return ParamTable(
        ParamListLines(WithIsoTimes(FormatParams(&block, model), block, false), model));
}

} // namespace

std::string TrimmedPath(std::string_view path)
{
    while (!path.empty() && IsSpace(path.front())) {
        path.remove_prefix(1);
    }
    while (!path.empty() && IsSpace(path.back())) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

ExportKind ExportKindOf(std::string_view path)
{
    const std::string trimmed = TrimmedPath(path);
    // Examples: "run" has no dot and ".csv" has it first, so both give None. "data.XLSX" gives
    // Workbook and "a.txt" gives Text.
    const auto dot = trimmed.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return ExportKind::None;
    }
    if (EndsWithNoCase(trimmed, ".xlsx") || EndsWithNoCase(trimmed, ".xls")) {
        return ExportKind::Workbook;
    }
    if (EndsWithNoCase(trimmed, ".csv")) {
        return ExportKind::Csv;
    }
    return ExportKind::Text;
}

WriteResult ExportLists(const std::filesystem::path& path, ExportKind kind, const RecordTable& data,
                        const ParamTable& params)
{
    switch (kind) {
    case ExportKind::Workbook:
        return ExportExcel(path, data, params);
    case ExportKind::Csv: {
        // The list shows the computer's local time; the zone is named as in
        // force at the first exported sample.
        const std::int64_t at = data.RowCount() > 0 ? data.RowTime(0) : std::time(nullptr);
        return ExportCsv(path, IsoTimeParams(data, params), IsoTimeList(data),
                         LocalTimeZoneText(at));
    }
    case ExportKind::Text:
        return ExportText(path, params, data);
    case ExportKind::None:
        break;
    }
    // Reached only for None, which counts as NotAFile.
    return {WriteError::NotAFile};
}

std::string DefaultExportPath(const std::string& dataFolder, const std::string& recordPath)
{
    // Both slash kinds count. "C:\\rec\\run.dat" gives "run"; only the last extension goes, so
    // "a.b.dat" gives "a.b".
    const auto slash = recordPath.find_last_of("/\\");
    std::string title = slash == std::string::npos ? recordPath : recordPath.substr(slash + 1);
    const auto dot = title.rfind('.');
    if (dot != std::string::npos) {
        title.resize(dot);
    }
    // The edition's pattern receives the folder first and the title second.
    return FormatPrintf(Text(TextId::BrowserExportDefaultName).data(), dataFolder.c_str(),
                        title.c_str());
}
