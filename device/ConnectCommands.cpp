#include "device/DeviceController.h"
#include "device/ModelIdentify.h"
#include "model/ParamTexts.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

DeviceController::DeviceController(DeviceLink& link, DeviceState& state, Clock& clock, DeviceUi ui)
    : m_link(link), m_state(state), m_clock(clock), m_ui(ui)
{
}

bool DeviceController::Warn(std::string_view text)
{
    return m_ui.prompts.ShowMessage(MessageKind::Warning, text);
}

bool DeviceController::Inform(std::string_view text)
{
    return m_ui.prompts.ShowMessage(MessageKind::Information, text);
}

bool DeviceController::Ask(std::string_view text)
{
    return m_ui.prompts.ShowMessage(MessageKind::Question, text);
}

void DeviceController::FillList(ParamList list, const TestParam* block)
{
    m_ui.live.FillParamList(list, FormatParams(block, m_state.DevType), m_state.DevType);
}

bool DeviceController::Connect()
{
    m_link.ClearChoice();
    m_link.Connected = false;
    m_state.Unplugged = false;
    m_state.DevType = DeviceNone;

    m_link.Scan();
    const auto& list = m_link.DeviceList;
    if (list.empty()) {
        return false;
    }
    std::size_t chosen = 0;
    if (list.size() > 1) {
        std::vector<std::string> names;
        for (const DeviceEntry& e : list) {
            // Two of one model differ only in their serial number and path.
            names.push_back(FormatPrintf(Text(TextId::DeviceSelectEntry).data(), e.product.c_str(),
                                         e.serial.empty() ? "-" : e.serial.c_str(),
                                         e.path.c_str()));
        }
        const std::optional<int> pick = m_ui.prompts.SelectDevice(names);
        if (!pick || *pick < 0 || static_cast<std::size_t>(*pick) >= list.size()) {
            return false;
        }
        chosen = static_cast<std::size_t>(*pick);
    }
    Adopt(list[chosen]);
    return true;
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

CommandResult DeviceController::OnConnect()
{
    const bool connected = Connect();
    if (connected) {
        OnReadParameters();
    }
    m_ui.live.UpdataControl();
    if (!connected) {
        Warn(Text(TextId::DeviceNotFound));
        return CommandResult::Failed;
    }
    if (!m_ui.frame.IsLiveViewShown()) {
        m_ui.frame.ShowLiveView();
    }
    Inform(Text(TextId::DeviceConnected));
    return CommandResult::Done;
}

void DeviceController::OnChosenReturned()
{
    // Same path, product and serial number: the same instrument, so no new
    // choice is asked for, and none of the others can be picked up instead.
    m_link.Close();
    OnReadParameters();
    m_ui.live.UpdataControl();
    if (m_link.IsOpen()) {
        Inform(Text(TextId::DeviceConnected));
    }
}

void DeviceController::OnDisconnect()
{
    m_link.ClearChoice();
    m_link.Connected = false;
    m_state.StatusValid = false;
    m_ui.live.UpdataControl();
    m_ui.live.Repaint();
}

bool DeviceController::IsCommandEnabled(DeviceCommand command) const
{
    return IsCommandEnabledFor(command, m_link.Connected, m_state.StatusValid);
}

bool DeviceController::IsCommandEnabledFor(DeviceCommand command, bool connected, bool statusValid)
{
    switch (command) {
    case DeviceCommand::Connect:
        return !connected;
    case DeviceCommand::Disconnect:
    case DeviceCommand::ReadParameters:
    case DeviceCommand::SetTime:
    case DeviceCommand::DataDownload:
    case DeviceCommand::Refresh:
        return connected;
    case DeviceCommand::SetParameters:
        return connected && statusValid;
    default:
        return true;
    }
}
