#pragma once

#include "cli/CliContext.h"
#include "device/Clock.h"
#include "device/DeviceController.h"
#include "device/DeviceLink.h"
#include "device/DeviceState.h"
#include "device/InlineSteps.h"
#include "device/MakeBackend.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The terminal's answers to the device logic: messages as lines, questions
// answered by --yes (or asked on a terminal), the instrument chosen by
// --device, the save path given by -o, a progress bar on stderr. Timer 3
// and the posted worker are noted for the verb to run in turn.
class CliDeviceUi final : public DeviceUi
{
public:
    CliDeviceUi(const CliContext& context, Clock& clock) : steps(clock), m_context(context) {}

    // Where to save a download; an empty path takes the proposed name.
    std::optional<std::filesystem::path> savePath;
    int warnings = 0;
    // The last warning shown, one line: the cause the audit trail records.
    std::string lastWarning;
    bool recvPosted = false;
    ParamTexts lists[2];
    bool listFilled[2]{};
    // The samples of the record a download saved.
    int downloadedSamples = 0;
    // The pauses of a download, slept for real.
    InlineSteps steps;
    // The Set Parameters dialog's part: the block to write for the setting
    // block and model shown, or nothing to cancel. Unset cancels.
    std::function<std::optional<TestParam>(const TestParam& block, int model)> editParams;

    void Show(const DeviceEvent& event) override;
    void Ask(const DeviceQuestion& question, Reply reply) override;

private:
    void Message(MessageKind kind, std::string_view text);
    bool Confirm(std::string_view text);
    void BeginWait(int total);
    void Step(int position, std::string_view secondLine);
    void Finish();

    const CliContext& m_context;
    int m_total = 0;
    bool m_bar = false;
};

// Everything one verb needs to talk to an instrument: the attached and the
// simulated instruments, the link, the state and the controller.
class CliDeviceSession
{
public:
    explicit CliDeviceSession(const CliContext& context);
    ~CliDeviceSession();

    // False (with a line on stderr) when --simulate names nothing usable.
    bool Ready() const { return m_backends != nullptr; }
    // Scans, applies --device, connects; prints why not and returns false.
    bool Connect();

    DeviceController& Controller() { return *m_controller; }
    DeviceLink& Link() { return *m_link; }
    DeviceState& State() { return m_state; }
    CliDeviceUi& Ui() { return m_ui; }

private:
    const CliContext& m_context;
    SystemClock m_clock;
    std::unique_ptr<HidBackends> m_backends;
    std::unique_ptr<DeviceLink> m_link;
    DeviceState m_state;
    CliDeviceUi m_ui{m_context, m_clock};
    std::unique_ptr<DeviceController> m_controller;
};

// Model name of a product string, or "unknown model".
std::string ModelNameOf(const std::string& product);

void AddListCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddStatusCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddParamsCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddDownloadCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddSetTimeCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddStopCommand(CLI::App& app, CliContext& context, CliAction& action);
void AddCollectCommand(CLI::App& app, CliContext& context, CliAction& action);
