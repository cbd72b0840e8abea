/*
 * Owns the shown record on the heap and feeds a pointer to it to its browser. Every change of
 * record, range or options calls RangeChanged, which only marks the statistics stale. Stats and
 * Marks then compute them lazily on first read, through mutable members.
 */
#include "browser/RecordSession.h"

#include "model/TextFormat.h"
#include "model/Texts.h"

#include <algorithm>

RecordSession::RecordSession(StatsOptions options) : m_options(options) {}

RecordSession::~RecordSession() = default;

RecordOpenResult RecordSession::Open(const std::filesystem::path& path)
{
    // A buffer of its own: a failed read must not touch the shown record.
    RawRecord image;
    // The file is decoded only after a successful read, so a failure leaves the current record and
    // range untouched.
    RecordOpenResult result{ReadRecordFileChecked(image, path)};
    if (!result) {
        return result;
    }
    auto record = std::make_unique<TestRecord>(DecodeRecord(image, result.read.model));
    const int held = record->SampleCount();
    Show(std::move(record), path.native());
    // Set after Show, since Show clears the note.
    if (result.read.truncated) {
        m_truncationNote = FormatPrintf(Text(TextId::CliTruncated).data(),
                                        static_cast<int>(result.read.announcedRecords), held);
    }
    return result;
}

void RecordSession::Adopt(TestRecord record, std::string path)
{
    Show(std::make_unique<TestRecord>(std::move(record)), std::move(path));
}

void RecordSession::Show(std::unique_ptr<TestRecord> record, std::string path)
{
    // The record must be owned before the browser takes its pointer; the old record is freed only
    // after the new one replaces it.
    m_record = std::move(record);
    m_path = std::move(path);
    m_truncationNote.clear();
    m_integrity = RecordIntegrity::Unknown;
    m_browser.LoadRecord(m_record.get());
    RangeChanged();
}

void RecordSession::SetIntegrity(const std::string& path, RecordIntegrity integrity)
{
    // An empty path never matches, so a record with no file keeps Unknown.
    if (Loaded() && !path.empty() && path == m_path) {
        m_integrity = integrity;
    }
}

void RecordSession::FillRecords(std::int64_t fromTime, std::int64_t toTime)
{
    m_browser.FillRecords(fromTime, toTime);
    RangeChanged();
}

BrowseRange RecordSession::Browse(const BrowseInput& input, std::int64_t now)
{
    const BrowseRange range = m_browser.Browse(input, now);
    RangeChanged();
    return range;
}

void RecordSession::SetStatsOptions(const StatsOptions& options)
{
    m_options = options;
    RangeChanged();
}

const RunStats& RecordSession::Stats() const
{
    ComputeStats();
    return m_stats;
}

std::shared_ptr<const LimitMarks> RecordSession::Marks() const
{
    ComputeStats();
    return m_marks;
}

void RecordSession::RangeChanged()
{
    m_statsDue = true;
    m_stats = {};
    m_marks.reset();
}

RunStats RecordSession::StatsOfRows(int first, int last) const
{
    const SampleRange range = m_browser.Data().Range();
    if (m_record == nullptr || range.count <= 0) {
        return {};
    }
    // Example: with 10 rows, first 12 and last 3 give low 3 and high 9, so stats cover
    // range.first+3 onward for 7 samples.
    const int low = std::clamp(std::min(first, last), 0, range.count - 1);
    const int high = std::clamp(std::max(first, last), 0, range.count - 1);
    return ComputeRunStats(*m_record, SampleRange{range.first + low, high - low + 1}, m_options);
}

void RecordSession::ComputeStats() const
{
    if (!m_statsDue) {
        return;
    }
    m_statsDue = false;
    if (m_record == nullptr) {
        m_stats = {};
        // Even with no record, Marks gets an empty object instead of null after computing.
        m_marks = std::make_shared<const LimitMarks>();
        return;
    }
    m_stats = ComputeRunStats(*m_record, m_browser.Data().Range(), m_options);
    m_marks = std::make_shared<const LimitMarks>(m_stats, m_browser.Data().Columns());
}
