/*
 * Runs the controller's timers: the lamp blinks from the last status read, the download timer
 * posts a pending download once, and polling rereads status at most once per interval. Device
 * changes act only on the chosen instrument's path.
 */
#include "device/DeviceController.h"

namespace {

constexpr int kLampGreen = 1;
constexpr int kLampDark = 7;
constexpr int kLampLight = 8;
constexpr int kLampCount = 10;
constexpr std::int64_t kGreenMs = 500;
constexpr std::int64_t kDarkMs = 300;

} // namespace

void DeviceController::OnTimer(int timerId)
{
    if (timerId == TimerLamp && m_state.EnAutoReadParam) {
        UpdateLamp();
        return;
    }
    if (!m_link.Connected) {
        return;
    }
    if (timerId == TimerDownload) {
        m_ui.Show(DeviceShow::KillTimer{TimerDownload});
        // Clearing PollingAllowed keeps the poll branch below from reading status during the
        // download.
        if (m_state.DownloadPending) {
            m_state.PollingAllowed = false;
            m_ui.Show(DeviceShow::PostRecvTestData{});
        }
        return;
    }
    if (timerId == TimerPoll && m_state.EnAutoReadParam && m_state.PollingAllowed) {
        const std::int64_t now = m_clock.TickMs();
        // LastPoll -1 forces a read now; otherwise whole seconds count, e.g. interval 5 and last
        // poll at 1000 ms: now 5999 gives 4 and skips, while 6000 polls.
        if (m_state.LastPoll != -1 && (now - m_state.LastPoll) / 1000 < m_state.ReadParamInterval) {
            return;
        }
        m_state.LastPoll = now;
        m_state.StatusValid = ReadStatus();
        m_ui.Show(DeviceShow::UpdataControl{});
    }
}

void DeviceController::UpdateLamp()
{
    const std::int64_t now = m_clock.TickMs();
    DeviceState& s = m_state;
    if (!s.StatusValid) {
        s.GreenSince = s.DarkSince = -1;
        ShowLamp(m_link.Connected ? kLampDark : kLampLight);
        return;
    }
    // With valid status the lamp alternates, green for up to 500 ms and then dark for up to 300
    // ms, e.g. green at 0, dark at 501, green again at 802.
    if (s.GreenSince == -1) {
        if (s.DarkSince != -1 && now - s.DarkSince <= kDarkMs) {
            ShowLamp(kLampDark);
        } else {
            s.GreenSince = now;
            s.DarkSince = -1;
            ShowLamp(kLampGreen);
        }
    } else if (now - s.GreenSince <= kGreenMs) {
        ShowLamp(kLampGreen);
    } else {
        s.DarkSince = now;
        s.GreenSince = -1;
        ShowLamp(kLampDark);
    }
}

void DeviceController::ShowLamp(int k)
{
    // Show goes out only when the index changes, so repeated ticks with the same lamp send
    // nothing.
    if (k >= kLampCount || k == m_state.LampIndex) {
        return;
    }
    m_state.LampIndex = k;
    m_ui.Show(DeviceShow::Lamp{k});
}

void DeviceController::OnDeviceChange(DeviceChangeKind kind, std::string_view path)
{
    // Only the chosen instrument's own path counts: another instrument coming
    // or going never touches the connection.
    if (!m_link.Connected || !SameDevicePath(path, m_link.Chosen().path)) {
        return;
    }
    if (kind == DeviceChangeKind::Arrival) {
        m_state.Unplugged = false;
        OnChosenReturned();
    } else {
        m_state.Unplugged = true;
        m_link.Close();
        // The commands that need the instrument wait for its return.
        m_ui.Show(DeviceShow::UpdataControl{});
    }
}

void DeviceController::SetAutoRefresh(bool on)
{
    // Resetting LastPoll makes the next poll tick read at once.
    m_state.EnAutoReadParam = on;
    m_state.LastPoll = -1;
}

void DeviceController::SetReadInterval(int seconds)
{
    m_state.ReadParamInterval = seconds;
    m_state.LastPoll = -1;
}
