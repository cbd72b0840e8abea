#include "device/DeviceController.h"
#include "device/DeviceLock.h"
#include "device/ModelIdentify.h"
#include "model/ParamTexts.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

#include <memory>

DeviceController::DeviceController(DeviceLink& link, DeviceState& state, Clock& clock, DeviceUi& ui,
                                   DeviceSteps& steps)
    : m_link(link), m_state(state), m_clock(clock), m_ui(ui), m_steps(steps)
{
}

CommandResult DeviceController::Track(CommandDone done, const std::function<void(Finish)>& body)
{
    auto result = std::make_shared<std::optional<CommandResult>>();
    body([result, done = std::move(done)](CommandResult r) {
        *result = r;
        if (done) {
            done(r);
        }
    });
    return result->value_or(CommandResult::Pending);
}

void DeviceController::Warn(std::string_view text)
{
    m_ui.Show(DeviceShow::Message{MessageKind::Warning, std::string(text)});
}

std::string DeviceController::FailureCause(int page, int pages)
{
    // Every failed exchange closes the handle; a failed open leaves its own
    // reason, a failed report the transport's.
    const std::string openError = m_link.IsOpen() ? std::string() : m_link.LastOpenError();
    if (openError.find(kInUseByAnotherProgram) != std::string::npos) {
        return std::string(Text(TextId::DeviceInUse));
    }
    // The system's notice may come later than the failure: asking whether
    // the instrument is still there tells a pulled cable from a silent one.
    if (m_state.Unplugged || !m_link.ChosenAttached()) {
        return page >= 0
                   ? FormatPrintf(Text(TextId::DeviceCauseUnpluggedAtPage).data(), page + 1, pages)
                   : std::string(Text(TextId::DeviceCauseUnplugged));
    }
    std::string cause;
    if (!openError.empty()) {
        cause = FormatPrintf(Text(TextId::DeviceCauseCannotOpen).data(), openError.c_str());
    } else if (m_link.LastExchangeTimedOut()) {
        cause = FormatPrintf(Text(TextId::DeviceCauseTimeOut).data(),
                             static_cast<int>(kGetReportTimeoutMs));
    } else if (!m_link.LastExchangeError().empty()) {
        cause = FormatPrintf(Text(TextId::DeviceCauseSystem).data(),
                             m_link.LastExchangeError().c_str());
    } else {
        cause = std::string(Text(TextId::DeviceCauseNoAnswer));
    }
    if (page >= 0) {
        cause += ' ' + FormatPrintf(Text(TextId::DeviceCauseAtPage).data(), page + 1, pages);
    }
    return cause;
}

void DeviceController::WarnFailure(std::string_view what, int page, int pages)
{
    m_ui.Show(
        DeviceShow::Message{MessageKind::Warning, std::string(what), FailureCause(page, pages)});
}

void DeviceController::Inform(std::string_view text)
{
    m_ui.Show(DeviceShow::Message{MessageKind::Information, std::string(text)});
}

void DeviceController::Confirm(std::string_view text, std::function<void(bool)> then)
{
    AskUser(DeviceAsk::Confirm{std::string(text)}, std::move(then));
}

void DeviceController::FillList(ParamList list, const TestParam* block)
{
    m_ui.Show(
        DeviceShow::FillParamList{list, FormatParams(block, m_state.DevType), m_state.DevType});
}

bool DeviceController::Connect(std::function<void(bool)> then)
{
    const auto answer = [&then](bool connected) {
        if (then) {
            then(connected);
        }
        return connected;
    };
    m_link.ClearChoice();
    m_link.Connected = false;
    m_state.Unplugged = false;
    m_state.DevType = DeviceNone;

    m_link.Scan();
    const auto& list = m_link.DeviceList;
    if (list.empty()) {
        return answer(false);
    }
    if (list.size() == 1) {
        Adopt(list.front());
        return answer(true);
    }
    std::vector<std::string> names;
    for (const DeviceEntry& e : list) {
        // Two of one model differ only in their serial number and path.
        names.push_back(FormatPrintf(Text(TextId::DeviceSelectEntry).data(), e.product.c_str(),
                                     e.serial.empty() ? "-" : e.serial.c_str(), e.path.c_str()));
    }
    auto taken = std::make_shared<std::optional<bool>>();
    AskUser(DeviceAsk::SelectDevice{std::move(names)},
            [this, taken, then = std::move(then)](std::optional<int> pick) {
                // The list is the scan's: a rescan meanwhile would have
                // cleared the choice, so an index past it counts as none.
                const auto& entries = m_link.DeviceList;
                const bool ok =
                    pick && *pick >= 0 && static_cast<std::size_t>(*pick) < entries.size();
                if (ok) {
                    Adopt(entries[static_cast<std::size_t>(*pick)]);
                }
                *taken = ok;
                if (then) {
                    then(ok);
                }
            });
    return taken->value_or(false);
}

bool DeviceController::ConnectTo(const DeviceEntry& wanted)
{
    m_link.ClearChoice();
    m_link.Connected = false;
    m_state.DevType = DeviceNone;
    m_link.Scan();
    for (const DeviceEntry& e : m_link.DeviceList) {
        if (SameDevicePath(e.path, wanted.path) && e.product == wanted.product &&
            e.serial == wanted.serial) {
            Adopt(e);
            return true;
        }
    }
    return false;
}

void DeviceController::Adopt(const DeviceEntry& entry)
{
    m_link.Choose(entry);
    m_state.DevType = IdentifyModel(m_link.ProductName);
    m_link.Connected = true;
}

CommandResult DeviceController::OnConnect(CommandDone done)
{
    return Track(std::move(done), [this](Finish finish) {
        Connect([this, finish](bool connected) { FinishConnect(connected, finish); });
    });
}

// The Connect command after its choice: the same for a user's Connect and for
// the chosen instrument coming back.
void DeviceController::FinishConnect(bool connected, const Finish& finish)
{
    if (connected) {
        OnReadParameters();
    }
    m_ui.Show(DeviceShow::UpdataControl{});
    if (!connected) {
        Warn(Text(TextId::DeviceNotFound));
        finish(CommandResult::Failed);
        return;
    }
    // The read above has said why the instrument cannot be reached (in use by
    // another program, say): "Connected" would contradict it.
    if (!m_link.IsOpen()) {
        finish(CommandResult::Failed);
        return;
    }
    m_ui.Show(DeviceShow::ShowLiveView{});
    Inform(Text(TextId::DeviceConnected));
    finish(CommandResult::Done);
}

void DeviceController::OnChosenReturned()
{
    // Same path, product and serial number: the same instrument, so no new
    // choice is asked for, and none of the others can be picked up instead.
    const DeviceEntry chosen = m_link.Chosen();
    m_link.Close();
    if (!ConnectTo(chosen)) {
        // Not listed yet although the system said it came: stay with it, so
        // the poll finds it when it answers, as after a removal.
        Adopt(chosen);
        return;
    }
    FinishConnect(true, [](CommandResult) {});
}

void DeviceController::OnDisconnect()
{
    m_link.ClearChoice();
    m_link.Connected = false;
    m_state.StatusValid = false;
    m_ui.Show(DeviceShow::UpdataControl{});
    m_ui.Show(DeviceShow::Repaint{});
}

bool DeviceController::IsCommandEnabled(DeviceCommand command) const
{
    return IsCommandEnabledFor(command, m_link.Connected, m_state.StatusValid, m_state.Unplugged);
}

bool DeviceController::IsCommandEnabledFor(DeviceCommand command, bool connected, bool statusValid,
                                           bool unplugged)
{
    switch (command) {
    case DeviceCommand::Connect:
        return !connected;
    case DeviceCommand::Disconnect:
        return connected;
    case DeviceCommand::ReadParameters:
    case DeviceCommand::SetTime:
    case DeviceCommand::DataDownload:
    case DeviceCommand::Refresh:
        return connected && !unplugged;
    case DeviceCommand::SetParameters:
        return connected && statusValid && !unplugged;
    case DeviceCommand::StopRecording:
        return !unplugged;
    default:
        return true;
    }
}
