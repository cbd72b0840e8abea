/*
 * Downloads the instrument's recorded run into a record file image, page by page, and saves it.
 * OnDataDownload checks fresh status and asks for confirmation, then StartDownload asks the front
 * end for the download timer; OnRecvTestData reads the record block, sizes the transfer and calls
 * NextPage, which fetches one page and schedules itself again through m_steps. EndTransfer ends
 * every path and allows polling again; on success SaveRecord asks for a path, writes the file,
 * reads it back and publishes the record. One shared Transfer carries the progress and the finish
 * callback.
 */
#include "device/DeviceController.h"
#include "model/DeviceModel.h"
#include "model/ParamTexts.h"
#include "model/RecordFile.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/VisibleText.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kDownloadTimerMs = 50;
// All pauses of a download share this budget: each page waits 1000 / pages ms, so 50 pages wait 20
// ms each; the integer division gives 0 from 1001 pages on.
constexpr int kPauseBudgetMs = 1000;

// Percent done after zero-based page `page`, rounded to nearest and held in 1..100: page 0 of 3
// gives 33.8, so 33; page 2 of 3 gives 100.
int ProgressPercent(int page, int pages)
{
    const double pct = static_cast<double>(page + 1) / pages * 100.0 + 0.5;
    return static_cast<int>(std::clamp(pct, 1.0, 100.0));
}

// Copies SerialNo up to its first zero byte or its full size, turning anything but digits,
// letters, '-' and '.' into '_': "A1/B" becomes "A1_B".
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

// True only when the file at `path` reads back whole and equals the image's first
// header-plus-samples bytes.
bool SavedCopyMatches(const RawRecord& written, const std::filesystem::path& path)
{
    // The write set the image's magic and its sample count: its first bytes
    // are the file, exactly.
    const RecordHeader header = HeaderOf(written);
    const std::size_t size = kRecordHeaderSize + static_cast<std::size_t>(header.Param.TestRec) *
                                                     BytesPerSample(ModelFromMagic(header.Magic));
    RawRecord back;
    const RecordReadResult read = ReadRecordFileChecked(back, path);
    // A read error, a truncated file, or an image shorter than the expected size all count as a
    // mismatch.
    return read.error == RecordReadError::None && !read.truncated && size <= written.size() &&
           back.size() == size && std::equal(back.begin(), back.end(), written.begin());
}

// Builds prefix, safe serial when there is one, and the run's local start time (now when StartTime
// is 0), plus the record extension; a taken name gets -2, -3 and so on.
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
    // An error from exists also counts as taken, so an unreadable folder steps on to the next
    // number.
    for (int n = 2; std::filesystem::exists(candidate, error) || error; ++n) {
        if (n > 9999) {
            break; // a folder this full gets the last name; the save dialog still asks
        }
        candidate = folder / (stem + '-' + std::to_string(n) + extension);
    }
    return candidate;
}

// A download in flight: the run's block, the file image being filled and
// where the pages stand. Lives from the worker's start to the save.
struct DeviceController::Transfer
{
    TestParam run{};
    RawRecord raw;
    int model = 0;
    int bytesPerSample = 3;
    int perPage = 20;
    // TestRec capped at the model's MaxTestRec.
    int samples = 0;
    // Rounded up, so a partial last page still counts.
    int pages = 0;
    int next = 0; // the page to fetch next
    bool cancelled = false;
    // Called once when the download ends: saved, cancelled or failed.
    Finish finish;
};

// Refuses when the fresh status has no record flag or zero records; after confirmation it only
// starts the timer, and the data is fetched later by OnRecvTestData.
CommandResult DeviceController::OnDataDownload(CommandDone done)
{
    return Track(std::move(done), [this](Finish finish) {
        if (const std::optional<CommandResult> refused = FreshStatus()) {
            finish(*refused);
            return;
        }
        const DeviceStatus& s = m_state.TestCtrl.Status;
        if ((s.ParamFlags & kParamFlagRecord) == 0 || s.RecCount == 0) {
            Warn(Text(TextId::DeviceNoDataRecord));
            finish(CommandResult::Refused);
            return;
        }
        Confirm(Text(TextId::DeviceConfirmDownload), [this, finish](bool ok) {
            if (!ok) {
                finish(CommandResult::Cancelled);
                return;
            }
            // Connected is checked again because the answer can come after the link has dropped.
            finish(m_link.Connected ? StartDownload() : CommandResult::NotConnected);
        });
    });
}

CommandResult DeviceController::StartDownload()
{
    // DownloadPending marks a requested download until OnRecvTestData, which clears it first.
    m_state.DownloadPending = true;
    m_ui.Show(DeviceShow::StartTimer{TimerDownload, kDownloadTimerMs});
    return CommandResult::Done;
}

CommandResult DeviceController::OnRecvTestData(CommandDone done)
{
    return Track(std::move(done), [this](Finish finish) {
        m_state.DownloadPending = false;
        if (!m_link.Connected || m_transfer) {
            // A running transfer refuses a second one and keeps polling off; with no connection
            // polling is allowed again.
            m_state.PollingAllowed = m_transfer == nullptr;
            finish(m_transfer ? CommandResult::Refused : CommandResult::NotConnected);
            return;
        }
        auto transfer = std::make_shared<Transfer>();
        if (!m_link.ReadParams(ParamBlock::Record, true, m_state.DevType, transfer->run)) {
            WarnFailure(Text(TextId::DeviceCliParamsFailed));
            m_state.PollingAllowed = true;
            finish(CommandResult::Failed);
            return;
        }
        m_state.PollingAllowed = false;
        // Said once for each download, whichever way it was started: the
        // file cannot name a model it does not know.
        if (!IsKnownModel(m_state.DevType)) {
            Warn(FormatPrintf(Text(TextId::DeviceUnknownModel).data(),
                              VisibleText(m_link.ProductName).c_str()));
        }
        m_ui.Show(DeviceShow::WaitPrepare{std::string(Text(TextId::DeviceDownloading)), "", 2});

        Transfer& t = *transfer;
        t.finish = std::move(finish);
        // The image is zero-filled to full capacity, so the header and every page land at fixed
        // offsets; the header carries the download time and the run block.
        t.raw.assign(kRawRecordCapacity, 0);
        RecordHeader header = HeaderOf(t.raw);
        header.DownloadTime = static_cast<std::uint32_t>(m_clock.UtcSeconds());
        header.Param = t.run;
        StoreHeader(t.raw, header);
        t.model = m_state.DevType;
        t.bytesPerSample = static_cast<int>(BytesPerSample(t.model));
        // For example 60 page bytes at 3 bytes a sample give 20 samples a page; 45 samples then
        // make 3 pages, the last holding 5.
        t.perPage = static_cast<int>(kPageDataBytes) / t.bytesPerSample;
        t.samples = std::min<int>(t.run.TestRec, MaxTestRec(t.model));
        t.pages = (t.samples + t.perPage - 1) / t.perPage;
        m_ui.Show(DeviceShow::WaitBegin{t.pages});
        // Set before the first page, so CancelDownload and a second OnRecvTestData see the
        // download running.
        m_transfer = transfer;
        NextPage(transfer);
    });
}

void DeviceController::CancelDownload()
{
    if (m_transfer) {
        m_transfer->cancelled = true;
    }
}

// One page, then a pause as a step of its own, so that timer ticks and plug
// notices are handled between pages.
void DeviceController::NextPage(const std::shared_ptr<Transfer>& transfer)
{
    Transfer& t = *transfer;
    // A Cancel during the page before, or during the pause, ends it here.
    if (t.cancelled) {
        EndTransfer(transfer, CommandResult::Cancelled);
        return;
    }
    if (t.next >= t.pages) {
        EndTransfer(transfer, CommandResult::Done);
        return;
    }
    const int i = t.next;
    int k = t.perPage;
    // Only a final partial page copies fewer samples: 45 samples at 20 a page give k = 5 on page
    // 2.
    if (i == t.pages - 1 && t.samples % t.perPage != 0) {
        k = t.samples % t.perPage;
    }
    const int pct = ProgressPercent(i, t.pages);
    // Shows the percent and the samples so far: page 1 of 3 with 45 samples shows 67 and 40 of 45.
    m_ui.Show(DeviceShow::WaitStep{i + 1, FormatPrintf(Text(TextId::DeviceDownloadProgress).data(),
                                                       pct, i * t.perPage + k, t.samples)});
    std::uint8_t page[kPageDataBytes];
    if (!m_link.ReadPage(i, t.model, page)) {
        m_link.Close();
        EndTransfer(transfer, CommandResult::Failed);
        return;
    }
    // Page i's samples follow the header at i * perPage * bytesPerSample; only k samples are
    // copied, so the image's tail stays zero.
    const std::size_t offset =
        kRecordHeaderSize + static_cast<std::size_t>(i) * t.perPage * t.bytesPerSample;
    std::memcpy(t.raw.data() + offset, page, static_cast<std::size_t>(k) * t.bytesPerSample);
    ++t.next;
    // The pause is the last act, as DeviceSteps requires; the shared_ptr copy in the step keeps
    // the Transfer alive until it runs.
    m_steps.After(kPauseBudgetMs / t.pages, [this, transfer] { NextPage(transfer); });
}

void DeviceController::EndTransfer(const std::shared_ptr<Transfer>& transfer, CommandResult result)
{
    // m_transfer is cleared before anything is shown, so OnRecvTestData no longer refuses while
    // the save dialog is open.
    m_transfer.reset();
    m_ui.Show(DeviceShow::WaitFinish{});
    m_state.PollingAllowed = true;
    switch (result) {
    case CommandResult::Done:
        // Done does not call finish here; SaveRecord calls it once the save dialog is answered.
        SaveRecord(transfer);
        return;
    case CommandResult::Cancelled:
        // The instrument keeps its run; only this copy is dropped.
        Inform(Text(TextId::DeviceDownloadCancelled));
        break;
    default:
        // The page that failed is still the next one to fetch.
        WarnFailure(Text(TextId::DeviceDownloadError), transfer->next, transfer->pages);
        break;
    }
    transfer->finish(result);
}

void DeviceController::SaveRecord(const std::shared_ptr<Transfer>& transfer)
{
    // Never the last record's own path: Enter would overwrite another run.
    std::filesystem::path folder = m_state.DataFolder;
    // Proposed in the folder of the last record file when there is one, else in DataFolder.
    if (!m_state.RecordPath.empty()) {
        folder = std::filesystem::path(m_state.RecordPath).parent_path();
    }
    DeviceAsk::SavePath ask{
        FreshRecordPath(folder, transfer->model, transfer->run, m_clock.UtcSeconds()),
        std::string(Text(TextId::DeviceSaveRecordTitle)),
        std::string(Text(TextId::DeviceRecordFilter)),
        std::string(Text(TextId::DeviceRecordExtension)),
        transfer->run,
        transfer->model,
        m_clock.UtcSeconds()};
    AskUser(std::move(ask), [this, transfer](std::optional<std::filesystem::path> path) {
        // A cancelled dialog ends as Cancelled and the downloaded image is dropped.
        if (!path) {
            transfer->finish(CommandResult::Cancelled);
            return;
        }
        const WriteResult written = WriteRecordFile(transfer->model, transfer->raw, *path);
        // A write that reports success is still read back; a differing copy fails with its own
        // note.
        if (written && !SavedCopyMatches(transfer->raw, *path)) {
            Warn(FormatPrintf(Text(TextId::FileCannotBeSaved).data(), path->string().c_str()) +
                 "\n(" + std::string(Text(TextId::DeviceSavedCopyDiffers)) + ")");
            transfer->finish(CommandResult::Failed);
            return;
        }
        if (!written) {
            // The system's own words under the usual message: a full disk and
            // a read-only folder need different remedies.
            Warn(FormatPrintf(Text(TextId::FileCannotBeSaved).data(), path->string().c_str()) +
                 "\n(" + WriteFailureText(written) + ")");
            transfer->finish(CommandResult::Failed);
            return;
        }
        // Updated only after a verified save, so the next download is proposed in this folder.
        m_state.RecordPath = path->string();
        // A failed note only means the next Set Parameters asks once more.
        m_savedRuns.Remember(transfer->run, *path, m_link.ProductName);
        m_ui.Show(DeviceShow::RecordSaved{*path});
        PublishRecord(*transfer, *path);
        transfer->finish(CommandResult::Done);
    });
}

// True when m_savedRuns knows a copy of this run for the current model and record count.
bool DeviceController::WasRunSaved(const TestParam& run, int records) const
{
    return m_savedRuns.FindCopy(run, m_state.DevType, records).has_value();
}

// Decodes the image for the record view, switches to the browser, and makes the run the shown
// record block.
void DeviceController::PublishRecord(const Transfer& transfer, const std::filesystem::path& path)
{
    DeviceShow::RecordDownloaded downloaded;
    DecodeRecord(transfer.raw, transfer.model, downloaded.record);
    downloaded.path = path;
    m_ui.Show(downloaded);
    m_ui.Show(DeviceShow::ShowRecordBrowser{});
    m_state.TestCtrl.RecordParam = transfer.run;
    FillList(ParamList::Record, &m_state.TestCtrl.RecordParam);
}
