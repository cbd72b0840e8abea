#include "browser/ExcelExport.h"

#include "browser/MemoryFile.h"
#include "browser/WorkbookNumbers.h"
#include "model/Texts.h"
#include "model/TimeText.h"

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

    // The list's time format as a cell format, made on first use.
    lxw_format* Time()
    {
        if (m_time == nullptr) {
            m_time = workbook_add_format(m_workbook);
            format_set_num_format(m_time, ExcelTimeFormat(Text(TextId::ListTimeFormat)).c_str());
        }
        return m_time;
    }

private:
    lxw_workbook* m_workbook;
    std::map<int, lxw_format*> m_formats;
    lxw_format* m_time = nullptr;
};

double SpreadsheetTime(std::int64_t secondsUtc)
{
    return SpreadsheetSerial(CivilToSeconds(LocalTimeOf(secondsUtc)));
}

} // namespace

double SpreadsheetSerial(std::int64_t wallClockSeconds)
{
    constexpr std::int64_t kSecondsPerDay = 86400;
    constexpr std::int64_t kDaysTo1970 = 25569;
    std::int64_t days = wallClockSeconds / kSecondsPerDay;
    std::int64_t seconds = wallClockSeconds % kSecondsPerDay;
    if (seconds < 0) {
        seconds += kSecondsPerDay;
        --days;
    }
    // A second is no binary fraction of a day, so the plain quotient may fall
    // a hair below it, and a reader that cuts to whole seconds shows the
    // second before. Half a millisecond more is below what any reader
    // rounds to, and above every such error (about 1e-11 days here).
    return static_cast<double>(days + kDaysTo1970) +
           (static_cast<double>(seconds) + 0.0005) / static_cast<double>(kSecondsPerDay);
}

namespace {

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

bool WriteDataSheet(lxw_worksheet* sheet, const RecordTable& data, DecimalFormats& formats)
{
    if (!WriteHeader(sheet, data)) {
        return false;
    }
    const std::vector<ListColumn>& columns = data.Columns();
    const std::unique_ptr<ListSource::RowPass> pass = data.BeginRows();
    std::vector<std::string> cells;
    for (int r = 0; r < data.RowCount(); ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        pass->Fill(r, cells);
        for (std::size_t c = 0; c < columns.size() && c < cells.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            bool ok = true;
            switch (columns[c].type) {
            case ColumnType::DateTime:
                ok = worksheet_write_number(sheet, row, col, SpreadsheetTime(data.RowTime(r)),
                                            formats.Time()) == LXW_NO_ERROR;
                break;
            case ColumnType::Text:
                ok = WriteTextCell(sheet, row, col, cells[c]);
                break;
            case ColumnType::Number:
                ok = WriteNumberCell(sheet, row, col, cells[c], formats);
                break;
            }
            if (!ok) {
                return false;
            }
        }
    }
    return true;
}

// Names stay text; a content that is exactly a number ("2000", "0.25") is
// stored as one, anything with a unit or words around it as shown.
bool WriteParamSheet(lxw_worksheet* sheet, const ListSource& params, DecimalFormats& formats)
{
    if (!WriteHeader(sheet, params)) {
        return false;
    }
    for (int r = 0; r < params.RowCount(); ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (int c = 0; c < params.ColumnCount(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            const std::string text = params.Cell(r, c);
            const bool ok = c == 0 ? WriteTextCell(sheet, row, col, text)
                                   : WriteNumberCell(sheet, row, col, text, formats);
            if (!ok) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::string ExcelTimeFormat(std::string_view listFormat)
{
    std::string out;
    std::string literal;
    auto flushLiteral = [&] {
        if (!literal.empty()) {
            out += '"' + literal + '"';
            literal.clear();
        }
    };
    for (std::size_t i = 0; i < listFormat.size(); ++i) {
        const char c = listFormat[i];
        if (c == '%' && i + 1 < listFormat.size()) {
            static constexpr std::pair<char, const char*> kFields[] = {
                {'Y', "yyyy"}, {'y', "yy"}, {'m', "mm"}, {'d', "dd"},
                {'H', "hh"},   {'M', "mm"}, {'S', "ss"}, {'%', nullptr}};
            const char field = listFormat[++i];
            const char* code = "";
            for (const auto& [letter, excel] : kFields) {
                if (letter == field) {
                    code = excel;
                }
            }
            if (code == nullptr) {
                literal += '%';
            } else if (*code != '\0') {
                flushLiteral();
                out += code;
            }
            continue;
        }
        if (c == '-' || c == ':' || c == ' ' || c == '/' || c == '.') {
            flushLiteral();
            out += c;
        } else if (c != '"') {
            literal += c;
        }
    }
    flushLiteral();
    return out;
}

WriteResult ExportExcel(const std::filesystem::path& path, const RecordTable& data,
                        const ListSource& params)
{
    // The library writes its workbook, and the copy that mends its number
    // texts is made, in memory. Only the last step touches the disk, through
    // the temporary that replaces the target, so a full disk is reported
    // once, with its cause, and never by the library on its own stderr line.
    AtomicFile file(path);
    if (!file.IsOpen()) {
        return file.Result();
    }
    MemoryFile scratch("quorvel-workbook");
    MemoryFile mended("quorvel-workbook-mended");
    if (!scratch.IsOpen() || !mended.IsOpen()) {
        return {WriteError::WriteFailed,
                scratch.IsOpen() ? mended.SystemError() : scratch.SystemError()};
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    Workbook workbook{workbook_new_opt(scratch.Path().c_str(), &options)};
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
    worksheet_set_column(dataSheet, 1, 1, 19, nullptr);
    worksheet_set_column(paramSheet, 0, 1, 24, nullptr);
    DecimalFormats formats(workbook.get());
    const bool written =
        WriteDataSheet(dataSheet, data, formats) && WriteParamSheet(paramSheet, params, formats);
    const bool closed = workbook_close(workbook.release()) == LXW_NO_ERROR;
    if (!written || !closed || !CopyWorkbookWithShortestNumbers(scratch.Path(), mended.Path())) {
        return {WriteError::WriteFailed}; // the temporary goes with its owner
    }
    const bool copied = mended.ReadAll(
        [&file](const char* bytes, std::size_t size) { return file.Write(bytes, size); });
    if (!copied) {
        return file.Error() == WriteError::None
                   ? WriteResult{WriteError::WriteFailed, mended.SystemError()}
                   : file.Result();
    }
    file.Commit();
    return file.Result();
}
