/*
 * Implements the "params" verb, which reads the instrument's setting and record parameter blocks
 * and prints them as lists or as a JSON template, or applies a template to the instrument. Both
 * paths open the audit trail before connecting, connect through ConnectAudited, and log an entry
 * whatever the outcome. RunApply loads the template and fills in the --serial and --name overrides
 * before any device work, so a bad template or pattern exits 2 without connecting. The template is
 * applied inside the ui.editParams hook: it receives the instrument's block and model, and returns
 * the block to write, or nothing when the template refuses it. The running number is kept only
 * after a successful write.
 */
#include "cli/CliAudit.h"
#include "cli/CliTemplates.h"
#include "cli/CliText.h"
#include "cli/DeviceCli.h"
#include "live/ParamTemplate.h"
#include "model/DeviceModel.h"
#include "model/ParamRows.h"
#include "model/ParamTexts.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/ZoneBias.h"

#include <cstring>
#include <ctime>
#include <iostream>

namespace {

// An empty `apply` selects the show mode; `serial` and `name` are accepted only together with
// --apply.
struct ParamsOptions
{
    bool json = false;
    std::string apply;
    std::optional<std::string> serial;
    std::optional<std::string> name;
};

void PrintList(TextId heading, const ParamTexts& texts, int model)
{
    std::cout << Text(heading) << '\n';
    for (const ParamListLine& line : ParamListLines(texts, model)) {
        std::cout << "  " << line.name << ": " << TerminalSafe(line.content) << '\n';
    }
}

// The 10-byte field need not end in a NUL; strnlen stops at the first NUL or after 10 bytes, so a
// full field gives a 10-character string.
std::string SerialText(const std::uint8_t (&serial)[10])
{
    const auto* text = reinterpret_cast<const char*>(serial);
    return std::string(text, ::strnlen(text, sizeof serial));
}

// The parameters of the next run as a template: the setting block when the
// instrument has one, else its last run's.
int PrintJson(CliDeviceSession& session)
{
    const int model = session.State().DevType;
    const CTestCtrl& ctrl = session.State().TestCtrl;
    if (!IsKnownModel(model)) {
        std::string why(Text(TextId::TemplateUnknownModel));
        // The "%1" in the message text is replaced by the model name the product reports.
        why.replace(why.find("%1"), 2, ModelNameOf(session.Link().ProductName));
        PrintError(TemplateError{"model", why}.Text());
        return 1;
    }
    // The setting flag picks the block, and the template is named from the model prefix and that
    // block's serial.
    const bool setting = (ctrl.Status.ParamFlags & kParamFlagSetting) != 0;
    const TestParam& block = setting ? ctrl.SettingParam : ctrl.RecordParam;
    const std::string name = std::string(ModelPrefix(model)) + " " + SerialText(block.SerialNo);
    std::cout << TemplateJson(TemplateFromBlock(block, model, name));
    return 0;
}

int RunParams(const CliContext& context, const ParamsOptions& options)
{
    const std::unique_ptr<CliAudit> audit = CliAudit::Open(context, {});
    if (!audit) {
        return 1;
    }
    CliDeviceSession session(context);
    if (!ConnectAudited(session, *audit)) {
        return 1;
    }
    CliDeviceUi& ui = session.Ui();
    // The warning count is noted first, so the generic failure message is printed only when
    // nothing more specific was.
    const int warningsBefore = ui.warnings;
    const CommandResult result = session.Controller().OnReadParameters();
    const int model = session.State().DevType;
    const CTestCtrl& ctrl = session.State().TestCtrl;
    // JSON is printed only after a complete read and a logged audit entry; with --json and a
    // failed read, the lists are printed as they are without it.
    if (options.json && result == CommandResult::Done) {
        const bool recorded =
            audit->Record(CliAudit::ForInstrument(AuditAction::ReadParameters, session));
        return recorded ? PrintJson(session) : 1;
    }
    // What was read is shown even when a later read failed.
    // The tool's own output: its times in the four-digit-year form, with the
    // offset, as every time the tool prints on its own.
    if (ui.listFilled[0] && (ctrl.Status.ParamFlags & kParamFlagSetting)) {
        PrintList(TextId::HeadSettingParameters, WithIsoTimes(ui.lists[0], ctrl.SettingParam, true),
                  model);
    }
    // Each block is printed only when its list was filled and the instrument flags the block as
    // present.
    if (ui.listFilled[1] && (ctrl.Status.ParamFlags & kParamFlagRecord)) {
        PrintList(TextId::HeadRecordParameters, WithIsoTimes(ui.lists[1], ctrl.RecordParam, true),
                  model);
    }
    if (result == CommandResult::Failed && ui.warnings == warningsBefore) {
        PrintError(std::string(Text(TextId::DeviceCliParamsFailed)));
    }
    const bool recorded =
        audit->RecordResult(CliAudit::ForInstrument(AuditAction::ReadParameters, session), result,
                            session, TextId::DeviceCliParamsFailed);
    // Exit 0 needs both a complete read and a logged audit entry.
    return result == CommandResult::Done && recorded ? 0 : 1;
}

// --serial and --name replace the template's boxes, with {n} filled in; the
// dialog's checks see them like any other box.
bool Override(ParsedTemplate& parsed, int box, const std::string& key,
              const std::optional<std::string>& text, long long number)
{
    // Without the option the template's own box is left as it is.
    if (!text) {
        return true;
    }
    // A nullopt means the running-number pattern in the text could not be filled; the caller exits
    // 2.
    const std::optional<std::string> filled = WithRunningNumber(*text, number);
    if (!filled) {
        PrintError(FormatPrintf(Text(TextId::CliRunningNumberBad).data(), text->c_str()));
        return false;
    }
    // Erasing first keeps one box per id, so the command-line value replaces the template's value.
    std::erase_if(parsed.boxes, [box](const FormField& f) { return f.id == box; });
    parsed.boxes.push_back({box, Utf8ToUtf16(*filled)});
    parsed.keys.push_back(key);
    return true;
}

int RunApply(const CliContext& context, const ParamsOptions& options)
{
    // A template that cannot be loaded exits 2 before the audit or the instrument is touched.
    std::optional<ParsedTemplate> parsed = LoadTemplateArgument(options.apply);
    if (!parsed) {
        return 2;
    }
    // One number is drawn for both options, so the serial and the name get the same value; it is
    // stored only once the write succeeds.
    const bool numbered = (options.serial && HasRunningNumber(*options.serial)) ||
                          (options.name && HasRunningNumber(*options.name));
    const long long number = numbered ? NextRunningNumber() : 0;
    if (!Override(*parsed, FormFieldId::Serial, "serial", options.serial, number) ||
        !Override(*parsed, FormFieldId::TestName, "testName", options.name, number)) {
        return 2;
    }
    const std::unique_ptr<CliAudit> audit = CliAudit::Open(context, {});
    if (!audit) {
        return 1;
    }
    CliDeviceSession session(context);
    if (!ConnectAudited(session, *audit)) {
        return 1;
    }
    CliDeviceUi& ui = session.Ui();
    std::optional<TemplateError> refused;
    // Both stay zeroed unless the hook ran to a successful ApplyTemplate; the audit diff uses them
    // only when the result is Done.
    TestParam before{};
    TestParam written{};
    const std::int16_t bias = LocalZoneBiasMinutes();
    // The hook captures locals by reference: a refusal leaves the template's error in `refused`
    // and returns nothing, and success keeps the old and new blocks for the audit.
    ui.editParams = [&](const TestParam& block, int model) -> std::optional<TestParam> {
        auto made = ApplyTemplate(*parsed, model, block, bias);
        if (auto* why = std::get_if<TemplateError>(&made)) {
            refused = *why;
            return std::nullopt;
        }
        before = block;
        written = std::get<TestParam>(made);
        return written;
    };
    DeviceController& controller = session.Controller();
    const int warningsBefore = ui.warnings;
    // The set step runs only after a read that ended Done or Refused.
    CommandResult result = controller.OnReadParameters();
    if (result == CommandResult::Done || result == CommandResult::Refused) {
        result = controller.OnSetParameters();
    }
    AuditEntry entry = CliAudit::ForInstrument(AuditAction::SetParameters, session);
    const int model = session.State().DevType;
    // A template refusal turns the result into Failed, and its message goes into ui.lastWarning
    // before the audit is logged.
    if (refused) {
        result = CommandResult::Failed;
        ui.lastWarning = options.apply + ": " + refused->Text();
        PrintError(ui.lastWarning);
    } else if (result == CommandResult::Done) {
        // One audit change per parameter line that differs between the block read and the block
        // written.
        for (const ParamLineChange& line : ChangedParamLines(before, written, model)) {
            entry.changes.push_back({line.name, line.before, line.after});
        }
    }
    const bool recorded =
        audit->RecordResult(entry, result, session, TextId::DeviceCliParamsFailed);
    // A refused template exits 2, but only after the failed entry has been logged.
    if (refused) {
        return 2;
    }
    if (result != CommandResult::Done) {
        // A cancelled set prints nothing more, and neither does a failure that already printed a
        // warning.
        if (ui.warnings == warningsBefore && result != CommandResult::Cancelled) {
            PrintError(std::string(Text(TextId::DeviceCliParamsFailed)));
        }
        return 1;
    }
    // Failing to store the running number is reported but does not change the exit code, since the
    // instrument was already written.
    if (numbered) {
        if (const std::string why = KeepRunningNumber(number); !why.empty()) {
            const std::string file = (TemplatesFolder() / "running-number").string();
            PrintError(
                FormatPrintf(Text(TextId::CliCannotWrite).data(), file.c_str(), why.c_str()));
        }
    }
    std::cout << FormatPrintf(Text(TextId::CliApplied).data(), parsed->name.c_str()) << '\n';
    // The block printed is the one handed back by the hook, not one read again from the
    // instrument.
    PrintList(TextId::HeadSettingParameters,
              WithIsoTimes(FormatParams(&written, model), written, true), model);
    return recorded ? 0 : 1;
}

} // namespace

void AddParamsCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    // The options live in a shared_ptr held by the callbacks, so they outlive this function until
    // the action runs.
    auto options = std::make_shared<ParamsOptions>();
    CLI::App* params =
        app.add_subcommand("params", "Show the setting and record parameters of the instrument");
    params->fallthrough(); // global options may follow the verb
    CLI::Option* json =
        params->add_flag("--json", options->json, std::string(Text(TextId::CliHelpParamsJson)));
    CLI::Option* apply = params->add_option("--apply", options->apply,
                                            std::string(Text(TextId::CliHelpParamsApply)));
    // --apply and --json exclude each other, and --serial and --name are refused by the parser
    // without --apply.
    apply->excludes(json);
    params->add_option("--serial", options->serial, std::string(Text(TextId::CliHelpParamsSerial)))
        ->needs(apply);
    params->add_option("--name", options->name, std::string(Text(TextId::CliHelpParamsName)))
        ->needs(apply);
    params->callback([&context, &action, options] {
        action = [&context, options] {
            // An empty --apply value means the show mode.
            return options->apply.empty() ? RunParams(context, *options)
                                          : RunApply(context, *options);
        };
    });
}
