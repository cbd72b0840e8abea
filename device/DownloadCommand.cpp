#include "device/DeviceController.h"
#include "model/DeviceModel.h"
#include "model/ParamTexts.h"
#include "model/RecordFile.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

constexpr int kDownloadTimerMs = 50;
constexpr int kPauseBudgetMs = 1000;

int ProgressPercent(int page, int pages)
{
    const double pct = static_cast<double>(page + 1) / pages * 100.0 + 0.5;
    return static_cast<int>(std::clamp(pct, 1.0, 100.0));
}

// A run is known by its serial number (as hex, since any byte may occur)
// and its start time.
std::string SavedRunKey(const TestParam& run)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string key;
    for (const std::uint8_t byte : run.SerialNo) {
        key += kHex[byte >> 4];
        key += kHex[byte & 0x0F];
    }
    return key + ' ' + std::to_string(run.StartTime);
}

std::string FileSafeSerial(const TestParam& run)
{
    std::string serial;
    for (std::size_t i = 0; i < sizeof run.SerialNo && run.SerialNo[i] != 0; ++i) {
        const char c = static_cast<char>(run.SerialNo[i]);
        const bool safe = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                          (c >= 'a' && c <= 'z') || c == '-' || c == '.';
        serial += safe ? c : '_';
    }
    return serial;
}

} // namespace

std::filesystem::path FreshRecordPath(const std::filesystem::path& folder, int model,
                                      const TestParam& run, std::int64_t now)
{
    std::string stem(ModelPrefix(model));
    if (stem.empty()) {
        stem = "LQ";
    }
    if (const std::string serial = FileSafeSerial(run); !serial.empty()) {
        stem += '_' + serial;
    }
    const std::int64_t start = run.StartTime != 0 ? run.StartTime : now;
    stem += '_' + FormatLocalTime(start, "%Y%m%d-%H%M");
    const std::string extension = "." + std::string(Text(TextId::DeviceRecordExtension));
    std::filesystem::path candidate = folder / (stem + extension);
    std::error_code error;
    for (int n = 2; std::filesystem::exists(candidate, error) || error; ++n) {
        if (n > 9999) {
            break; // a folder this full gets the last name; the save dialog still asks
        }
        candidate = folder / (stem + '-' + std::to_string(n) + extension);
    }
    return candidate;
}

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
        return StartDownload();
    }
    Warn(Text(TextId::DeviceNoDataRecord));
    return CommandResult::Refused;
}

CommandResult DeviceController::StartDownload()
{
    m_state.DownloadPending = true;
    m_ui.frame.StartTimer(TimerDownload, kDownloadTimerMs);
    return CommandResult::Done;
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
    const CommandResult saved = SaveRecord(run);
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
        if (wait.CancelRequested()) {
            // The instrument keeps its run; only this copy is dropped.
            wait.Finish();
            m_state.PollingAllowed = true;
            Inform(Text(TextId::DeviceDownloadCancelled));
            return CommandResult::Cancelled;
        }
        m_clock.SleepMs(kPauseBudgetMs / pages);
    }
    wait.Finish();
    m_state.PollingAllowed = true;
    return CommandResult::Done;
}

CommandResult DeviceController::SaveRecord(const TestParam& run)
{
    // Never the last record's own path: Enter would overwrite another run.
    std::filesystem::path folder = m_state.DataFolder;
    if (!m_state.RecordPath.empty()) {
        folder = std::filesystem::path(m_state.RecordPath).parent_path();
    }
    const std::filesystem::path proposed =
        FreshRecordPath(folder, m_state.DevType, run, m_clock.UtcSeconds());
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
    RememberSavedRun(run);
    m_ui.frame.RecordSaved(*path);
    return CommandResult::Done;
}

bool DeviceController::WasRunSaved(const TestParam& run) const
{
    if (m_savedRunsFile.empty()) {
        return false;
    }
    std::ifstream in(m_savedRunsFile);
    const std::string key = SavedRunKey(run);
    std::string line;
    while (std::getline(in, line)) {
        if (line == key) {
            return true;
        }
    }
    return false;
}

// Appending one line per save keeps the record cheap; a failed write only
// means the next Set Parameters asks once more than needed.
void DeviceController::RememberSavedRun(const TestParam& run)
{
    if (m_savedRunsFile.empty() || WasRunSaved(run)) {
        return;
    }
    std::ofstream(m_savedRunsFile, std::ios::app) << SavedRunKey(run) << '\n';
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
