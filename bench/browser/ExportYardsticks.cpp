// The least the export jobs can take on this machine, to read the export
// figures against: the workbook library writing the same cells alone, a
// plain copy of the text export's bytes, and those bytes saved the way every
// export saves (so the difference is the formatting alone).
#include "browser/Export.h"
#include "browser/RecordBrowser.h"
#include "model/AtomicFile.h"
#include "tests/common/FileContents.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <unistd.h>
#include <xlsxwriter.h>

namespace fs = std::filesystem;

TestRecord FullBenchRecord(int model); // BrowserBench.cpp

namespace {

struct Cell
{
    bool number = false;
    double value = 0;
    int decimals = 0;
    std::string text;
};

// The data sheet's cells as the export reads them, parsed once.
std::vector<std::vector<Cell>> CellsOf(const RecordTable& data)
{
    std::vector<std::vector<Cell>> rows;
    for (int r = 0; r < data.RowCount(); ++r) {
        std::vector<Cell> row;
        for (int c = 0; c < data.ColumnCount(); ++c) {
            Cell cell;
            cell.text = data.Cell(r, c);
            const char* end = cell.text.data() + cell.text.size();
            // The whole text must parse as a double, so "12.5" becomes the number 12.5 while
            // "12.5C" stops early and stays text.
            cell.number = std::from_chars(cell.text.data(), end, cell.value).ptr == end;
            const auto dot = cell.text.find('.');
            // Digits after the first dot set the shown precision: "3.140" gives 3 and "42" gives
            // 0; text cells get a count too, but it is only read for numbers.
            cell.decimals =
                dot == std::string::npos ? 0 : static_cast<int>(cell.text.size() - dot - 1);
            row.push_back(std::move(cell));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void BM_YardstickWorkbookAlone(benchmark::State& state)
{
    ::setenv("TZ", "UTC", 1);
    const TestRecord record = FullBenchRecord(static_cast<int>(state.range(0)));
    RecordBrowser browser;
    browser.LoadRecord(&record);
    const auto rows = CellsOf(browser.Data());
    const fs::path path = fs::temp_directory_path() / "quorvel-bench-yardstick.xlsx";
    // Each iteration builds and closes a whole workbook at the same path, so the time includes
    // writing the file.
    for (auto _ : state) {
        lxw_workbook_options options{};
        // In constant-memory mode libxlsxwriter streams each row as it is written, which needs
        // rows in ascending order, as the loops give them.
        options.constant_memory = LXW_TRUE;
        lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(wb, "Data");
        // One format per decimal count, made on first use, so every value with two decimals shares
        // one format object.
        std::map<int, lxw_format*> formats;
        lxw_format* time = workbook_add_format(wb);
        format_set_num_format(time, "mm-dd-yy hh:mm:ss");
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                const Cell& cell = rows[r][c];
                // Data starts one row below the top row, which this yardstick leaves empty.
                const auto row = static_cast<lxw_row_t>(r + 1);
                const auto col = static_cast<lxw_col_t>(c);
                // Column 1 ignores its text and gets a date-time serial one second (1/86400 day)
                // later per row: row 0 gives 45000.5 and row 86400 gives 45001.5.
                if (c == 1) {
                    worksheet_write_number(sheet, row, col,
                                           45000.5 + static_cast<double>(r) / 86400, time);
                } else if (cell.number) {
                    // For zero decimals the entry stays null, since a format is only made when
                    // decimals > 0, and the number is written with the default format.
                    lxw_format*& format = formats[cell.decimals];
                    if (format == nullptr && cell.decimals > 0) {
                        format = workbook_add_format(wb);
                        // Two decimals give the format "0.00".
                        format_set_num_format(
                            format,
                            ("0." + std::string(static_cast<std::size_t>(cell.decimals), '0'))
                                .c_str());
                    }
                    worksheet_write_number(sheet, row, col, cell.value, format);
                } else {
                    worksheet_write_string(sheet, row, col, cell.text.c_str(), nullptr);
                }
            }
        }
        // An empty second sheet, so the workbook carries a Parameters sheet besides Data.
        workbook_add_worksheet(wb, "Parameters");
        // Closing writes the file and frees the workbook; its result is kept from being optimized
        // away.
        benchmark::DoNotOptimize(workbook_close(wb));
    }
    state.counters["rows"] = static_cast<double>(rows.size());
    fs::remove(path);
}
// The arguments are model numbers handed to FullBenchRecord.
BENCHMARK(BM_YardstickWorkbookAlone)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

// The bytes of the text export of a full record of the model.
std::string TextExportBytes(int model)
{
    ::setenv("TZ", "UTC", 1);
    const TestRecord record = FullBenchRecord(model);
    RecordBrowser browser;
    browser.LoadRecord(&record);
    const fs::path exported = fs::temp_directory_path() / "quorvel-bench-yardstick-src.txt";
    // The kind is taken from the .txt name, so ExportLists writes the text export; its bytes are
    // read back and the file removed.
    ExportLists(exported, ExportKindOf(exported.string()), browser.Data(), browser.Params());
    std::string bytes = Slurp(exported);
    fs::remove(exported);
    return bytes;
}

void BM_YardstickPlainCopy(benchmark::State& state)
{
    // Built once outside the loop, so only the write is timed.
    const std::string bytes = TextExportBytes(static_cast<int>(state.range(0)));
    const fs::path path = fs::temp_directory_path() / "quorvel-bench-yardstick.txt";
    for (auto _ : state) {
        // Buffered write with no sync: the cheapest way to put the bytes on disk.
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        benchmark::DoNotOptimize(std::fclose(out));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    fs::remove(path);
}
BENCHMARK(BM_YardstickPlainCopy)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

// The same bytes saved as every export saves: a temporary beside the target,
// synced to the disk, then renamed over it.
void BM_YardstickDurableCopy(benchmark::State& state)
{
    const std::string bytes = TextExportBytes(static_cast<int>(state.range(0)));
    const fs::path path = fs::temp_directory_path() / "quorvel-bench-yardstick.txt";
    // The temporary sits in the same folder as the target, so the rename stays within one file
    // system.
    const fs::path temporary = fs::temp_directory_path() / "quorvel-bench-yardstick.tmp";
    for (auto _ : state) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The fsync that follows puts the flush to the disk inside the timed loop, and the rename
        // then replaces the target in one step.
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
        fs::rename(temporary, path);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    fs::remove(path);
}
BENCHMARK(BM_YardstickDurableCopy)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

// The same bytes through the program's own safe save: synced temporary,
// rename, synced folder.
void BM_YardstickSafeSave(benchmark::State& state)
{
    const std::string bytes = TextExportBytes(static_cast<int>(state.range(0)));
    const fs::path path = fs::temp_directory_path() / "quorvel-bench-yardstick.txt";
    for (auto _ : state) {
        // The difference from BM_YardstickDurableCopy's figure shows what this save adds over a
        // synced temporary and rename.
        benchmark::DoNotOptimize(WriteFileAtomically(path, bytes.data(), bytes.size()));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    fs::remove(path);
}
BENCHMARK(BM_YardstickSafeSave)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace
