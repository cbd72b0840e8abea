/*
 * Connects the device logic to a terminal. CliDeviceUi takes the controller's events and
 * questions: messages become lines, warnings are counted and the last one kept for the audit
 * trail, questions are answered from the global options or asked on a terminal, and waits draw a
 * progress bar on stderr. CliDeviceSession builds the backends, link and controller around that
 * UI, and a verb calls Connect to pick the instrument before it sends commands. AddDeviceCommands
 * registers the global instrument options and each device verb.
 */
#include "cli/DeviceCli.h"

#include "catalogue/PendingRecords.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "device/MakeBackend.h"
#include "device/ModelIdentify.h"
#include "model/DeviceModel.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

#include <iostream>
#include <sstream>
#include <unistd.h>

std::string ModelNameOf(const std::string& product)
{
    const int model = IdentifyModel(product);
    return model == DeviceNone ? std::string(Text(TextId::DeviceCliUnknownModel))
                               : std::string(ModelPrefix(model));
}

void CliDeviceUi::Message(MessageKind kind, std::string_view text)
{
    if (kind == MessageKind::Warning) {
        // The count and lastWarning let a verb record the cause of a failure in the audit trail;
        // other kinds of message go to stdout.
        ++warnings;
        lastWarning = OneLineText(text);
        PrintError(lastWarning);
    } else {
        std::cout << OneLineText(text) << '\n';
    }
}

bool CliDeviceUi::Confirm(std::string_view text)
{
    if (m_context.yes) {
        return true;
    }
    // --yes wins. Otherwise the question is asked only when stdin is a terminal, and only "y", "Y"
    // or "yes" accept, so an empty line declines.
    if (::isatty(STDIN_FILENO) != 0) {
        std::cerr << OneLineText(text) << " [y/N] " << std::flush;
        std::string answer;
        std::getline(std::cin, answer);
        return answer == "y" || answer == "Y" || answer == "yes";
    }
    // With no terminal and no --yes the answer is no, and it counts as a warning so the trail
    // records why the command stopped.
    ++warnings;
    lastWarning = OneLineText(text) + " " + std::string(Text(TextId::DeviceCliNeedYes));
    PrintError(lastWarning);
    return false;
}

void CliDeviceUi::Show(const DeviceEvent& event)
{
    if (const auto* message = std::get_if<DeviceShow::Message>(&event)) {
        Message(message->kind, message->text);
        if (!message->cause.empty()) {
            PrintError(OneLineText(message->cause));
        }
    } else if (const auto* fill = std::get_if<DeviceShow::FillParamList>(&event)) {
        // Keeps each parameter list by its index in the two-slot arrays and marks it filled for
        // the verb to read.
        lists[static_cast<int>(fill->list)] = fill->texts;
        listFilled[static_cast<int>(fill->list)] = true;
    } else if (const auto* begin = std::get_if<DeviceShow::WaitBegin>(&event)) {
        BeginWait(begin->total);
    } else if (const auto* step = std::get_if<DeviceShow::WaitStep>(&event)) {
        Step(step->position, step->secondLine);
    } else if (std::holds_alternative<DeviceShow::WaitFinish>(event)) {
        Finish();
    } else if (std::holds_alternative<DeviceShow::PostRecvTestData>(event)) {
        // These only note what happened; the verb reads recvPosted and downloadedSamples
        // afterwards.
        recvPosted = true;
    } else if (const auto* record = std::get_if<DeviceShow::RecordDownloaded>(&event)) {
        downloadedSamples = record->record.SampleCount();
    }
}

void CliDeviceUi::Ask(const DeviceQuestion& question, Reply reply)
{
    struct Answers
    {
        CliDeviceUi& ui;
        DeviceAnswer operator()(const DeviceAsk::Confirm& q) const
        {
            return AnswerTo(q, ui.Confirm(q.text));
        }
        DeviceAnswer operator()(const DeviceAsk::SelectDevice& q) const
        {
            // CliDeviceSession::Connect has checked --device against this list.
            const int device = ui.m_context.device;
            // --device is 1-based and the answer 0-based, so --device 2 picks names[1]; 0 or an
            // out-of-range number answers with nothing.
            if (device >= 1 && static_cast<std::size_t>(device) <= q.names.size()) {
                return AnswerTo(q, device - 1);
            }
            return AnswerTo(q, std::nullopt);
        }
        DeviceAnswer operator()(const DeviceAsk::SavePath& q) const
        {
            // An empty -o path takes the proposed name: download -o DIR, or no -o.
            if (ui.savePath && ui.savePath->empty()) {
                return AnswerTo(q, q.proposed);
            }
            return AnswerTo(q, ui.savePath);
        }
        DeviceAnswer operator()(const DeviceAsk::EditParams& q) const
        {
            // An unset editParams answers nothing, which cancels the dialog.
            return AnswerTo(q, ui.editParams ? ui.editParams(q.block, q.model) : std::nullopt);
        }
        DeviceAnswer operator()(const DeviceAsk::NewRun& q) const
        {
            // The erase guard: yes (or --yes) starts anyway, as the dialog's
            // "Start anyway"; a download first is for `download`.
            return AnswerTo(q,
                            ui.Confirm(q.text) ? NewRunChoice::StartAnyway : NewRunChoice::Cancel);
        }
    };
    // std::visit needs an overload for each question type, so a new kind of question does not
    // compile until Answers handles it.
    reply(std::visit(Answers{*this}, question));
}

void CliDeviceUi::BeginWait(int total)
{
    m_total = total;
    // The bar is drawn only when stderr is a terminal, so redirected output holds no carriage
    // returns.
    m_bar = ::isatty(STDERR_FILENO) != 0;
}

void CliDeviceUi::Step(int position, std::string_view secondLine)
{
    if (!m_bar || m_total <= 0) {
        return;
    }
    constexpr int kWidth = 40;
    // Example: position 3 of 12 gives 3*40/12 = 10 '#' and 30 blanks; the "\r" redraws the same
    // line at each step.
    const int filled = position * kWidth / m_total;
    std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << secondLine
              << std::flush;
}

void CliDeviceUi::Finish()
{
    // Ends the bar's line so the next message starts on its own line; clearing m_bar makes a
    // second Finish print nothing.
    if (m_bar) {
        std::cerr << '\n';
        m_bar = false;
    }
}

namespace {

// The instruments --simulate names; nothing (with a line on stderr) when a
// name in the list is empty.
std::optional<std::vector<std::string>> SimulatedProducts(const std::string& simulate)
{
    std::vector<std::string> products;
    std::stringstream list(simulate);
    std::string product;
    // An empty name from a leading or doubled comma refuses the whole list, while a trailing comma
    // adds no name and an empty --simulate yields no names at all.
    while (std::getline(list, product, ',')) {
        if (product.empty()) {
            PrintError(
                FormatPrintf(Text(TextId::DeviceCliUnknownSimulated).data(), simulate.c_str()));
            return std::nullopt;
        }
        products.push_back(product);
    }
    return products;
}

} // namespace

CliDeviceSession::CliDeviceSession(const CliContext& context) : m_context(context)
{
    const std::optional<std::vector<std::string>> products = SimulatedProducts(context.simulate);
    // On refusal the backends, link and controller stay unbuilt and Ready() is false; Connect and
    // the accessors dereference them, so a verb must stop here.
    if (!products) {
        return;
    }
    m_backends = MakeBackend(BackendOptions{*products, true, context.simulateControl}, m_clock);
    m_link = std::make_unique<DeviceLink>(m_backends->Backend(), m_clock);
    m_controller = std::make_unique<DeviceController>(*m_link, m_state, m_clock, m_ui, m_ui.steps);
    // The program's Set Parameters asks before erasing a run nobody saved:
    // a download here counts as saved there.
    m_controller->SetSavedRunsFile(SavedRunsFile());
}

CliDeviceSession::~CliDeviceSession()
{
    // Closes the link only when the constructor built it.
    if (m_link) {
        m_link->Close();
    }
}

bool CliDeviceSession::Connect()
{
    m_link->Scan();
    const auto& list = m_link->DeviceList;
    if (list.empty()) {
        PrintError(std::string(Text(TextId::DeviceNotFound)));
        return false;
    }
    const int count = static_cast<int>(list.size());
    // Parsing already refused numbers below 1; this catches a number above the instruments found,
    // such as 3 when two are attached.
    if (m_context.device > count || m_context.device < 0) {
        PrintError(FormatPrintf(Text(TextId::DeviceCliBadIndex).data(), m_context.device, count));
        return false;
    }
    // With several instruments and no --device, the list is printed numbered from 1, as --device
    // expects, and nothing is connected.
    if (count > 1 && m_context.device == 0) {
        PrintError(FormatPrintf(Text(TextId::DeviceCliSeveral).data(), count));
        for (int i = 0; i < count; ++i) {
            std::cerr << "  " << i + 1 << "  " << list[static_cast<std::size_t>(i)].product << '\n';
        }
        return false;
    }
    // The instrument the user numbered in this scan, even if the list changes
    // before the link opens it.
    const std::size_t chosen =
        m_context.device > 0 ? static_cast<std::size_t>(m_context.device - 1) : 0;
    // With no --device the single instrument at index 0 is taken; --device 2 takes index 1.
    const DeviceEntry wanted = list[chosen]; // the rescan below replaces the list
    if (!m_controller->ConnectTo(wanted)) {
        PrintError(std::string(Text(TextId::DeviceNotFound)));
        return false;
    }
    return true;
}

void AddDeviceCommands(CLI::App& app, CliContext& context, CliAction& action)
{
    // These belong to the app rather than to a verb, so they are given before the verb or, for a
    // verb that falls through such as collect, after it.
    app.add_option("--simulate", context.simulate,
                   "Add simulated instruments to the USB ones, e.g. LQ310,LQ4720");
    app.add_option("--simulate-control", context.simulateControl,
                   "Read commands for the simulated instruments from FILE while running "
                   "(unplug N, replug N, press N, latency MS, fail N, after K COMMAND)");
    app.add_option("--device", context.device,
                   "Which instrument, by its number in 'list', when several are attached")
        ->check(CLI::PositiveNumber);
    app.add_flag("--yes,-y", context.yes, "Answer every question with OK");
    // Each call adds one verb as a subcommand of app.
    AddListCommand(app, context, action);
    AddStatusCommand(app, context, action);
    AddParamsCommand(app, context, action);
    AddDownloadCommand(app, context, action);
    AddSetTimeCommand(app, context, action);
    AddStopCommand(app, context, action);
    AddCollectCommand(app, context, action);
}
