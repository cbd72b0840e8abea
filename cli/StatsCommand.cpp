// The "stats" verb: the run statistics of a record over a range, as a table
// or as one JSON object.
#include "analysis/RunStats.h"
#include "analysis/StatsJson.h"
#include "analysis/StatsTable.h"
#include "browser/RecordSession.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/RangeOptions.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

// Exit code of a range that holds no sample: the figures exist but say nothing.
constexpr int kExitEmptyRange = 3;

struct StatsCliOptions
{
    std::string record;
    RangeOptions range;
    double activationEnergyKJ = kDefaultActivationEnergyKJ;
    bool json = false;
};

// Prints the range line, one line per gap, the statistics table and any limit lines; an empty
// range prints only its message.
void PrintReadable(const RunStats& stats)
{
    if (stats.samples == 0) {
        std::cout << Text(TextId::StatsNoSamples) << '\n';
        return;
    }
    std::cout << FormatPrintf(Text(TextId::StatsRangeLine).data(), stats.model.c_str(),
                              stats.samples, IsoLocalTimeWithOffset(*stats.from).c_str(),
                              IsoLocalTimeWithOffset(*stats.to).c_str(),
                              static_cast<int>(stats.intervalSeconds),
                              FormatFixed(stats.coverage * 100, 1).c_str())
              << '\n';
    for (const GapStats& gap : stats.gaps) {
        std::cout << FormatPrintf(Text(TextId::StatsGapLine).data(),
                                  IsoLocalTimeWithOffset(gap.after).c_str(),
                                  FormatDuration(gap.seconds).c_str())
                  << '\n';
    }
    std::cout << '\n';
    PrintTable(BuildStatsTable(stats));
    const std::vector<std::string> limits = LimitLines(stats);
    // The blank line separates limit lines from the table and appears only when there is at least
    // one.
    if (!limits.empty()) {
        std::cout << '\n';
    }
    for (const std::string& line : limits) {
        std::cout << line << '\n';
    }
}

int RunStatsVerb(const StatsCliOptions& o)
{
    const std::optional<BrowseInput> input = BrowseInputOf(o.range);
    if (!input) {
        return 2;
    }
    StatsOptions options;
    // Set before the session is built, so it applies to the statistics computed for the record.
    options.activationEnergyKJ = o.activationEnergyKJ;
    RecordSession session(options);
    if (!OpenRecordForCli(session, o.record, *input)) {
        return 1;
    }
    const RunStats& stats = session.Stats();
    if (o.json) {
        std::cout << StatsToJson(stats) << '\n';
    } else {
        PrintReadable(stats);
    }
    // An empty range exits 3 even though its JSON or message has already been printed.
    return stats.samples == 0 ? kExitEmptyRange : 0;
}

} // namespace

void AddStatsCommand(CLI::App& app, CliContext& /*context*/, CliAction& action)
{
    auto o = std::make_shared<StatsCliOptions>();
    CLI::App* cmd = app.add_subcommand("stats", std::string(Text(TextId::CliHelpStats)));
    cmd->add_option("FILE", o->record, std::string(Text(TextId::CliHelpRecordFile)))->required();
    AddRangeOptions(*cmd, o->range);
    cmd->add_option("--activation-energy", o->activationEnergyKJ,
                    std::string(Text(TextId::CliHelpActivationEnergy)))
        ->check(CLI::PositiveNumber);
    cmd->add_flag("--json", o->json, std::string(Text(TextId::CliHelpJson)));
    cmd->callback([o, &action] { action = [o] { return RunStatsVerb(*o); }; });
}
