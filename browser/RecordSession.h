#pragma once

#include "analysis/LimitMarks.h"
#include "analysis/RunStats.h"
#include "browser/RecordBrowser.h"
#include "display/BrowseRange.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// Whether a record file still holds what the library first catalogued at its
// path. The library lives above this folder, so its verdict comes in as a value.
enum class RecordIntegrity
{
    Unknown, // not checked (yet), or a record that came straight from the instrument
    Unchanged,
    Modified,
    // A copy the library wrote from the bytes it keeps (checked against their
    // hash), because the record's file is on no path of this computer.
    FromCatalogue,
};

struct RecordOpenResult
{
    RecordReadResult read;

    explicit operator bool() const { return read.model != 0; }
    // Why the file was refused, as a phrase in the current edition.
    std::string_view Reason() const { return RecordReadReason(read.error); }
};

// One shown record and everything that is shown of it: the decoded record,
// the file it came from, its remarks (truncated, modified since download),
// the Browse range with the list table and trend feed it selects, and the
// statistics and limit marks of that range. The list, the chart, the
// statistics panel, the report and the command-line verbs all read one
// session, so they never disagree about record, range or figures.
//
// Each session owns all of it; several may exist at once. Not thread-safe:
// one thread at a time (the GUI thread in the program).
class RecordSession
{
public:
    explicit RecordSession(StatsOptions options = {});
    RecordSession(const RecordSession&) = delete;
    RecordSession& operator=(const RecordSession&) = delete;
    RecordSession(RecordSession&&) = default;
    RecordSession& operator=(RecordSession&&) = default;
    ~RecordSession();

    // Reads and shows the record file at `path` over its whole range. A file
    // that cannot be read changes nothing; the result carries the cause.
    RecordOpenResult Open(const std::filesystem::path& path);
    // Shows a record that came another way (a download saved at `path`;
    // empty for none) over its whole range. Everything the previous record
    // had goes: its range, export name, truncation and integrity remarks.
    void Adopt(TestRecord record, std::string path);

    bool Loaded() const { return m_record != nullptr; }
    // Null until a record is shown.
    const TestRecord* Record() const { return m_record.get(); }
    // The file the record came from (native bytes); empty for none.
    const std::string& Path() const { return m_path; }
    // "The file announced N samples but holds only M" for a cut-off file, else empty.
    const std::string& TruncationNote() const { return m_truncationNote; }
    RecordIntegrity Integrity() const { return m_integrity; }
    // The library's verdict on `path`. A verdict on any other file (one
    // shown before, whose check arrived late) is ignored.
    void SetIntegrity(const std::string& path, RecordIntegrity integrity);

    // Selects samples with from <= t <= to (-1 leaves an end open).
    void FillRecords(std::int64_t fromTime, std::int64_t toTime);
    // The Browse button for the panel's inputs; returns the range used.
    BrowseRange Browse(const BrowseInput& input, std::int64_t now);
    // Changes how the statistics are computed and recomputes them.
    void SetStatsOptions(const StatsOptions& options);

    // Channels, list table, parameter list, trend feed and status text.
    const RecordBrowser& Browser() const { return m_browser; }
    // Of the selected range; empty while no record is shown. Computed on
    // first use after each change of record or range.
    const RunStats& Stats() const;
    // The same figures over rows first..last (either order, clamped) of the
    // selected range, as for a range of their own; empty while no record is shown.
    RunStats StatsOfRows(int first, int last) const;
    // The list's out-of-limit cells for the selected range. Shared, so a list
    // model may keep them as long as it likes; a new range makes new marks.
    std::shared_ptr<const LimitMarks> Marks() const;

    // The last export file of this record; cleared with every new record.
    const std::string& ExportPath() const { return m_browser.exportPath; }
    void SetExportPath(std::string path) { m_browser.exportPath = std::move(path); }

private:
    void Show(std::unique_ptr<TestRecord> record, std::string path);
    void RangeChanged();
    void ComputeStats() const;

    StatsOptions m_options;
    // On the heap so the browser's pointer to it survives a move of the session.
    std::unique_ptr<TestRecord> m_record;
    std::string m_path;
    std::string m_truncationNote;
    RecordIntegrity m_integrity = RecordIntegrity::Unknown;
    RecordBrowser m_browser;
    // A verb that only exports never pays for the figures.
    mutable bool m_statsDue = true;
    mutable RunStats m_stats;
    mutable std::shared_ptr<const LimitMarks> m_marks;
};
