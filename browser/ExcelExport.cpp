#include "browser/ExcelExport.h"

#include "model/Texts.h"

#include <charconv>
#include <map>
#include <memory>
#include <string>
#include <xlsxwriter.h>

namespace {

struct WorkbookCloser
{
    void operator()(lxw_workbook* wb) const { workbook_close(wb); }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookCloser>;

// Cell formats "0", "0.0", "0.00", ... made once per workbook, so a number
// shows the decimals of the list cell it came from.
class DecimalFormats
{
public:
    explicit DecimalFormats(lxw_workbook* wb) : m_workbook(wb) {}

    lxw_format* For(int decimals)
    {
        if (decimals <= 0) {
            return nullptr;
        }
        auto [it, inserted] = m_formats.try_emplace(decimals, nullptr);
        if (inserted) {
            it->second = workbook_add_format(m_workbook);
            const std::string pattern = "0." + std::string(static_cast<std::size_t>(decimals), '0');
            format_set_num_format(it->second, pattern.c_str());
        }
        return it->second;
    }

private:
    lxw_workbook* m_workbook;
    std::map<int, lxw_format*> m_formats;
};

int DecimalsOf(const std::string& text)
{
    const auto dot = text.find('.');
    if (dot == std::string::npos) {
        return 0;
    }
    const auto exponent = text.find_first_of("eE", dot);
    return static_cast<int>((exponent == std::string::npos ? text.size() : exponent) - dot - 1);
}

bool WriteHeader(lxw_worksheet* sheet, const ListSource& list)
{
    for (int c = 0; c < list.ColumnCount(); ++c) {
        if (worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), list.Title(c).c_str(),
                                   nullptr) != LXW_NO_ERROR) {
            return false;
        }
    }
    return true;
}

bool WriteTextCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const std::string& text)
{
    if (text.empty()) {
        return true;
    }
    return worksheet_write_string(sheet, row, col, text.c_str(), nullptr) == LXW_NO_ERROR;
}

bool WriteNumberCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const std::string& text,
                     DecimalFormats& formats)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    if (parsed.ec != std::errc() || parsed.ptr != end) {
        // Not a number after all (an empty dew point): keep what the list shows.
        return WriteTextCell(sheet, row, col, text);
    }
    return worksheet_write_number(sheet, row, col, value, formats.For(DecimalsOf(text))) ==
           LXW_NO_ERROR;
}

bool WriteDataSheet(lxw_worksheet* sheet, const ListSource& data,
                    const std::vector<ColumnType>& types, DecimalFormats& formats)
{
    if (!WriteHeader(sheet, data)) {
        return false;
    }
    const int columns = data.ColumnCount();
    for (int r = 0; r < data.RowCount(); ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (int c = 0; c < columns; ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            const bool isText = static_cast<std::size_t>(c) < types.size() &&
                                types[static_cast<std::size_t>(c)] == ColumnType::Text;
            const std::string text = data.Cell(r, c);
            const bool ok = isText ? WriteTextCell(sheet, row, col, text)
                                   : WriteNumberCell(sheet, row, col, text, formats);
            if (!ok) {
                return false;
            }
        }
    }
    return true;
}

bool WriteParamSheet(lxw_worksheet* sheet, const ListSource& params)
{
    if (!WriteHeader(sheet, params)) {
        return false;
    }
    for (int r = 0; r < params.RowCount(); ++r) {
        for (int c = 0; c < params.ColumnCount(); ++c) {
            if (!WriteTextCell(sheet, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c),
                               params.Cell(r, c))) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

WriteResult ExportExcel(const std::filesystem::path& path, const ListSource& data,
                        const std::vector<ColumnType>& dataTypes, const ListSource& params)
{
    // The library writes to a name: it gets the temporary, which is committed
    // only once the whole workbook is closed.
    AtomicFile file(path);
    if (!file.IsOpen()) {
        return {file.Error()};
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    Workbook workbook{workbook_new_opt(file.TemporaryPath().c_str(), &options)};
    if (!workbook) {
        return {WriteError::WriteFailed};
    }
    lxw_worksheet* dataSheet =
        workbook_add_worksheet(workbook.get(), std::string(Text(TextId::BrowserSheetData)).c_str());
    lxw_worksheet* paramSheet = workbook_add_worksheet(
        workbook.get(), std::string(Text(TextId::BrowserSheetParameters)).c_str());
    if (dataSheet == nullptr || paramSheet == nullptr) {
        return {WriteError::WriteFailed};
    }
    worksheet_set_column(dataSheet, 1, 1, 18, nullptr);
    worksheet_set_column(paramSheet, 0, 1, 24, nullptr);
    DecimalFormats formats(workbook.get());
    const bool written =
        WriteDataSheet(dataSheet, data, dataTypes, formats) && WriteParamSheet(paramSheet, params);
    const bool closed = workbook_close(workbook.release()) == LXW_NO_ERROR;
    if (!written || !closed) {
        return {WriteError::WriteFailed}; // the temporary goes with `file`
    }
    file.Commit();
    return {file.Error()};
}
