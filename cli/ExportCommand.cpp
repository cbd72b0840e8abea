#include "browser/BrowseRange.h"
#include "browser/Export.h"
#include "browser/RecordBrowser.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <charconv>
#include <ctime>
#include <memory>
#include <optional>

namespace {

struct ExportOptions
{
    std::string record;
    std::string out;
    int days = 0;
    int months = 0;
    std::string from;
    std::string to;
};

// Noon of a local date, so that only the date counts for the whole-day range.
std::optional<std::int64_t> ParseDate(const std::string& text)
{
    CivilTime t;
    t.hour = 12;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    auto number = [&text](std::size_t at, std::size_t len, int& value) {
        const char* first = text.data() + at;
        const auto r = std::from_chars(first, first + len, value);
        return r.ec == std::errc() && r.ptr == first + len;
    };
    if (!number(0, 4, t.year) || !number(5, 2, t.month) || !number(8, 2, t.day) || t.month < 1 ||
        t.month > 12 || t.day < 1 || t.day > 31) {
        return std::nullopt;
    }
    return LocalToUtc(t);
}

std::optional<BrowseInput> InputOf(const ExportOptions& o)
{
    BrowseInput input;
    if (o.days > 0) {
        input.mode = BrowseMode::ForwardDays;
        input.daysBack = o.days;
    } else if (o.months > 0) {
        input.mode = BrowseMode::ForwardMonths;
        input.monthsBack = o.months;
    } else if (!o.from.empty()) {
        const auto from = ParseDate(o.from);
        const auto to = ParseDate(o.to);
        if (!from || !to) {
            PrintError(FormatPrintf(Text(TextId::BrowserCliBadDate).data(),
                                    (!from ? o.from : o.to).c_str()));
            return std::nullopt;
        }
        input.mode = BrowseMode::FromTo;
        input.rangeStart = *from;
        input.rangeEnd = *to;
    }
    return input;
}

int RunExport(const ExportOptions& o)
{
    const std::optional<BrowseInput> input = InputOf(o);
    if (!input) {
        return 2;
    }
    const std::string out = TrimmedPath(o.out);
    const ExportKind kind = ExportKindOf(out);
    if (kind == ExportKind::None) {
        PrintError(FormatPrintf(Text(TextId::BrowserCliNoExtension).data(), out.c_str()));
        return 2;
    }
    RawRecord image;
    const RecordReadResult read = ReadRecordFileChecked(image, o.record);
    if (read.model == DeviceNone) {
        PrintCannotOpen(o.record, read.error);
        return 1;
    }
    const TestRecord record = DecodeRecord(image, read.model);
    RecordBrowser browser;
    browser.LoadRecord(&record);
    if (input->mode != BrowseMode::All) {
        browser.Browse(*input, static_cast<std::int64_t>(std::time(nullptr)));
    }
    if (!ExportLists(out, kind, browser.Data(), browser.Params())) {
        PrintError(
            OneLineText(FormatPrintf(Text(TextId::BrowserExportFailed).data(), out.c_str())));
        return 1;
    }
    std::puts(
        OneLineText(FormatPrintf(Text(TextId::BrowserExportDone).data(), out.c_str())).c_str());
    return 0;
}

} // namespace

void AddExportCommand(CLI::App& app, CliContext& /*context*/, CliAction& action)
{
    auto o = std::make_shared<ExportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "export", "Write a record's parameters and samples as the record browser exports them: "
                  ".xlsx/.xls workbook, .csv (UTF-8), any other name UTF-16 text");
    cmd->add_option("FILE", o->record, "Record file (.LQRec)")->required();
    cmd->add_option("-o,--output", o->out, "Export file")->required();
    auto* days = cmd->add_option("--days", o->days, "Only the last N days (1-300)")
                     ->check(CLI::Range(1, 300));
    auto* months = cmd->add_option("--months", o->months, "Only the last N months (1-30)")
                       ->check(CLI::Range(1, 30));
    auto* from = cmd->add_option("--from", o->from, "First day, YYYY-MM-DD (with --to)");
    auto* to = cmd->add_option("--to", o->to, "Last day, YYYY-MM-DD (with --from)");
    from->needs(to);
    to->needs(from);
    days->excludes(months)->excludes(from)->excludes(to);
    months->excludes(from)->excludes(to);
    cmd->callback([o, &action] { action = [o] { return RunExport(*o); }; });
}
