/*
 * Runs the "collect" verb: it watches the attached and simulated instruments and hands each newly
 * seen one to CollectInstrument. The setup comes from the options: the target folder, the naming,
 * the set-time and restart wishes, and an optional template for the next run. Every act is written
 * to the audit trail, and each verified file is catalogued. Options are checked and the trail
 * opened before any instrument is touched. The scan loop ends on Ctrl+C or SIGTERM, or with --once
 * on a pass that finds nothing new; the handler only sets a flag, so the instrument in hand is
 * finished first.
 */
#include "audit/CollectAudit.h"
#include "catalogue/CatalogueHook.h"
#include "catalogue/PendingRecords.h"
#include "catalogue/RecordScan.h"
#include "cli/CliAudit.h"
#include "cli/CliTemplates.h"
#include "cli/DeviceCli.h"
#include "device/CollectPlan.h"
#include "device/Collector.h"
#include "device/MakeBackend.h"
#include "live/ParamTemplate.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/ZoneBias.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <iostream>
#include <set>
#include <thread>

namespace {

struct CollectOptions
{
    std::string templateArg;
    bool restart = false;
    bool setTime = false;
    std::string into;
    bool once = false;
    std::string naming{kDefaultNaming};
};

// Written only by the signal handler and read by the loops; sig_atomic_t keeps that write valid
// inside a handler.
volatile std::sig_atomic_t g_stop = 0;

void StopAfterThisInstrument(int)
{
    g_stop = 1;
}

// Each act the collector reports, entered as the other verbs enter theirs.
bool Enter(CliAudit& audit, const CollectReport& who, const CollectAct& act)
{
    return audit.Record(CollectAuditEntry(act, who));
}

// Waits up to `ms`, waking early when Ctrl+C came.
void Pause(int ms)
{
    // Sleeps in 100 ms slices so a stop is noticed within about 100 ms; Pause(1000) is ten slices.
    for (int waited = 0; waited < ms && g_stop == 0; waited += 100) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

int RunCollect(const CliContext& context, const CollectOptions& options)
{
    // Exit code 2 marks wrong usage (a bad naming, a template without --restart, an unusable
    // template); 1 marks a trail that cannot be opened or an instrument that failed.
    if (const std::string why = CheckNaming(options.naming); !why.empty()) {
        PrintError(why);
        return 2;
    }
    // A template only shapes the run that a restart begins, so it is refused without --restart.
    if (!options.templateArg.empty() && !options.restart) {
        PrintError(FormatPrintf(Text(TextId::CliNeedsOption).data(), "--template, --restart"));
        return 2;
    }
    std::optional<ParsedTemplate> parameters;
    if (!options.templateArg.empty()) {
        parameters = LoadTemplateArgument(options.templateArg);
        if (!parameters) {
            return 2;
        }
    }
    const std::unique_ptr<CliAudit> audit = CliAudit::Open(context, {});
    if (!audit) {
        return 1;
    }
    SystemClock clock;
    std::vector<std::string> simulated;
    // Splits --simulate at commas. Example: "LQ310,LQ4720" finds a comma at 5 and takes "LQ310",
    // then moves at to 6, finds no comma and takes "LQ4720", and at becomes npos, which ends the
    // loop.
    for (std::size_t at = 0; !context.simulate.empty() && at != std::string::npos;) {
        const std::size_t comma = context.simulate.find(',', at);
        simulated.push_back(
            context.simulate.substr(at, comma == std::string::npos ? comma : comma - at));
        at = comma == std::string::npos ? comma : comma + 1;
    }
    const std::unique_ptr<HidBackends> backends =
        MakeBackend(BackendOptions{simulated, true, context.simulateControl}, clock);
    DeviceLink scanner(backends->Backend(), clock);
    CollectSetup setup;
    setup.folder = std::filesystem::path(options.into.empty() ? std::string(".") : options.into);
    setup.naming = options.naming;
    setup.wishes = {options.setTime, options.restart};
    setup.savedRunsFile = SavedRunsFile();
    if (parameters) {
        setup.nextRunName = "\"" + parameters->name + "\"";
        // Captures parameters by reference, which holds because the loop below runs inside this
        // function. Each call applies the template to the instrument's current block for its model
        // with the local zone bias; a template error comes back as its text instead of a block.
        setup.nextRun = [&parameters](const TestParam& current,
                                      int model) -> std::variant<TestParam, std::string> {
            auto made = ApplyTemplate(*parameters, model, current, LocalZoneBiasMinutes());
            if (const auto* why = std::get_if<TemplateError>(&made)) {
                return why->Text();
            }
            return std::get<TestParam>(made);
        };
    }
    // Called for each saved file. A file the catalogue could not index is reported either as
    // queued or as lost with both reasons, and collecting goes on.
    setup.verified = [&context](const std::filesystem::path& saved) {
        const CatalogueOutcome outcome =
            CatalogueRecordFile(saved, Catalogue::Origin::Saved, context.catalogue);
        if (!outcome.indexed) {
            PrintError(outcome.queued
                           ? FormatPrintf(Text(TextId::CatNotCataloguedQueued).data(),
                                          saved.c_str(), outcome.reason.c_str())
                           : FormatPrintf(Text(TextId::CatNotCataloguedLost).data(), saved.c_str(),
                                          outcome.reason.c_str(), outcome.queueReason.c_str()));
        }
    };

    // From here on, SIGINT and SIGTERM no longer end the process; they only stop the loop once the
    // current instrument is finished.
    g_stop = 0;
    std::signal(SIGINT, StopAfterThisInstrument);
    std::signal(SIGTERM, StopAfterThisInstrument);
    // Each instrument once while it stays attached; one that left (or was
    // pulled out on the way) is taken up again when it is seen next.
    std::set<std::string> handled;
    // Instruments whose last attempt failed or was cut short by an unplug,
    // until a later one succeeds: the exit code's business.
    std::set<std::string> failed;
    bool said = false;
    while (g_stop == 0) {
        scanner.Scan();
        const std::vector<DeviceEntry> attached = scanner.DeviceList;
        // Forgets instruments that are no longer attached, so one that is unplugged and plugged
        // back in is collected again.
        std::erase_if(handled, [&attached](const std::string& seen) {
            return std::none_of(attached.begin(), attached.end(), [&seen](const DeviceEntry& e) {
                return SameDevicePath(e.path, seen);
            });
        });
        bool took = false;
        for (const DeviceEntry& entry : attached) {
            // After a stop, the remaining instruments of this pass are skipped.
            if (g_stop != 0 || handled.contains(entry.path)) {
                continue;
            }
            took = true;
            CollectReport who;
            who.model = ModelNameOf(entry.product);
            who.serial = entry.serial;
            const CollectReport report = CollectInstrument(
                backends->Backend(), clock, entry, setup,
                [&audit, &who](const CollectAct& act) { return Enter(*audit, who, act); });
            std::cout << report.line << std::endl;
            // An instrument unplugged on the way stays out of handled, so it is tried again on the
            // next scan that shows it.
            if (report.outcome != CollectReport::Outcome::Unplugged) {
                handled.insert(entry.path);
            }
            if (report.outcome == CollectReport::Outcome::Done) {
                failed.erase(entry.path);
            } else {
                failed.insert(entry.path);
            }
        }
        // With --once the loop ends on the first pass that took nothing, that is, once every
        // attached instrument has been handled; with nothing attached it ends at once.
        if (options.once && !took) {
            break;
        }
        // The waiting line goes to stderr once, and only without --once.
        if (!options.once && !said) {
            std::cerr << Text(TextId::CliCollectWaiting) << std::endl;
            said = true;
        }
        // After a pass that took an instrument the bus is scanned again straight away; only an
        // idle pass waits a second.
        if (!took) {
            Pause(1000);
        }
    }
    // Exit code 1 while any instrument's last attempt did not end Done, including one unplugged on
    // the way and not seen again.
    return failed.empty() ? 0 : 1;
}

} // namespace

void AddCollectCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    // Both lambdas share this pointer, so the parsed values outlive this function while CLI11
    // writes into *options.
    auto options = std::make_shared<CollectOptions>();
    CLI::App* collect = app.add_subcommand("collect", std::string(Text(TextId::CliHelpCollect)));
    collect->fallthrough(); // global options may follow the verb
    collect->add_option("--template", options->templateArg,
                        std::string(Text(TextId::CliHelpCollectTemplate)));
    collect->add_flag("--restart", options->restart,
                      std::string(Text(TextId::CliHelpCollectRestart)));
    collect->add_flag("--set-time", options->setTime,
                      std::string(Text(TextId::CliHelpCollectSetTime)));
    collect->add_option("--into", options->into, std::string(Text(TextId::CliHelpCollectInto)));
    collect->add_flag("--once", options->once, std::string(Text(TextId::CliHelpCollectOnce)));
    collect->add_option("--naming", options->naming,
                        std::string(Text(TextId::CliHelpCollectNaming)));
    // The callback runs only when "collect" is on the command line, and it only sets action. The
    // context is captured by reference and must outlive the action.
    collect->callback([&context, &action, options] {
        action = [&context, options] { return RunCollect(context, *options); };
    });
}
