#include "device/DeviceController.h"
#include "model/DeviceModel.h"
#include "model/ParamTexts.h"
#include "model/RecordFile.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kDownloadTimerMs = 50;
constexpr int kPauseBudgetMs = 1000;

int ProgressPercent(int page, int pages)
{
    const double pct = static_cast<double>(page + 1) / pages * 100.0 + 0.5;
    return static_cast<int>(std::clamp(pct, 1.0, 100.0));
}

} // namespace

CommandResult DeviceController::OnDataDownload()
{
    if (!m_link.Connected) {
        return CommandResult::NotConnected;
    }
    m_state.StatusValid = ReadStatus();
    if (!m_state.StatusValid) {
        return CommandResult::Failed;
    }
    const DeviceStatus& s = m_state.TestCtrl.Status;
    if ((s.ParamFlags & kParamFlagRecord) && s.RecCount > 0) {
        if (!Ask(Text(TextId::DeviceConfirmDownload))) {
            return CommandResult::Cancelled;
        }
        m_state.DownloadPending = true;
        m_ui.frame.StartTimer(TimerDownload, kDownloadTimerMs);
        return CommandResult::Done;
    }
    Warn(Text(TextId::DeviceNoDataRecord));
    return CommandResult::Refused;
}

CommandResult DeviceController::OnRecvTestData()
{
    m_state.DownloadPending = false;
    if (!m_link.Connected) {
        m_state.PollingAllowed = true;
        return CommandResult::NotConnected;
    }
    TestParam run{};
    if (!m_link.ReadParams(ParamBlock::Record, true, m_state.DevType, run)) {
        m_state.PollingAllowed = true;
        return CommandResult::Failed;
    }
    m_state.PollingAllowed = false;
    const CommandResult transfer = TransferPages(run);
    if (transfer != CommandResult::Done) {
        return transfer;
    }
    const CommandResult saved = SaveRecord();
    if (saved == CommandResult::Done) {
        PublishRecord(run);
    }
    return saved;
}

CommandResult DeviceController::TransferPages(const TestParam& run)
{
    WaitWindowPort& wait = m_ui.wait;
    wait.Prepare(Text(TextId::DeviceDownloading), "", 2);

    RawRecord& raw = m_state.Raw;
    if (raw.size() < kRawRecordCapacity) {
        raw.resize(kRawRecordCapacity, 0);
    }
    RecordHeader header = HeaderOf(raw);
    header.DownloadTime = static_cast<std::uint32_t>(m_clock.UtcSeconds());
    header.Param = run;
    StoreHeader(raw, header);

    const int model = m_state.DevType;
    const int b = static_cast<int>(BytesPerSample(model));
    const int per = static_cast<int>(kPageDataBytes) / b;
    const int n = std::min<int>(run.TestRec, MaxTestRec(model));
    const int pages = (n + per - 1) / per;

    wait.BeginWait(pages);
    std::uint8_t page[kPageDataBytes];
    for (int i = 0; i < pages; ++i) {
        int k = per;
        if (i == pages - 1 && n % per != 0) {
            k = n % per;
        }
        const int pct = ProgressPercent(i, pages);
        wait.Step(i + 1,
                  FormatPrintf(Text(TextId::DeviceDownloadProgress).data(), pct, i * per + k, n));
        if (!m_link.ReadPage(i, model, page)) {
            wait.Finish();
            m_link.Close();
            Warn(Text(TextId::DeviceDownloadError));
            m_state.PollingAllowed = true;
            return CommandResult::Failed;
        }
        const std::size_t offset = kRecordHeaderSize + static_cast<std::size_t>(i) * per * b;
        std::memcpy(raw.data() + offset, page, static_cast<std::size_t>(k) * b);
        m_clock.SleepMs(kPauseBudgetMs / pages);
    }
    wait.Finish();
    m_state.PollingAllowed = true;
    return CommandResult::Done;
}

CommandResult DeviceController::SaveRecord()
{
    std::filesystem::path proposed = m_state.RecordPath;
    if (proposed.empty()) {
        proposed = m_state.DataFolder / std::string(Text(TextId::DeviceUntitled));
    }
    const std::optional<std::filesystem::path> path = m_ui.prompts.AskSavePath(
        proposed, Text(TextId::DeviceSaveRecordTitle), Text(TextId::DeviceRecordFilter),
        Text(TextId::DeviceRecordExtension));
    if (!path) {
        return CommandResult::Cancelled;
    }
    if (!WriteRecordFile(m_state.DevType, m_state.Raw, *path)) {
        Warn(FormatPrintf(Text(TextId::FileCannotBeSaved).data(), path->string().c_str()));
        return CommandResult::Failed;
    }
    m_state.RecordPath = path->string();
    m_ui.frame.RecordSaved(*path);
    return CommandResult::Done;
}

void DeviceController::PublishRecord(const TestParam& run)
{
    DecodeRecord(m_state.Raw, m_state.DevType, m_state.CurrentRecord);
    m_ui.browser.LoadRecord(m_state.CurrentRecord);
    m_state.RecordLoaded = true;
    if (m_ui.frame.IsLiveViewShown()) {
        m_ui.frame.ShowRecordBrowser();
    }
    m_state.TestCtrl.RecordParam = run;
    FillList(ParamList::Record, &m_state.TestCtrl.RecordParam);
}
