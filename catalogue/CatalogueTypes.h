#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Plain data that the catalogue stores and returns. Times are seconds since
// 1970 UTC, sizes bytes, hashes lower-case hexadecimal SHA-256. No text here
// depends on the edition, so one catalogue serves both.

// The figures of one channel of a run over all its samples.
struct ChannelSummary
{
    int channel = 0; // DisplayChannel
    std::string unit;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> mean;
    std::optional<double> mkt; // measured temperature only
    std::optional<double> lowLimit;
    std::optional<double> highLimit;

    bool operator==(const ChannelSummary&) const = default;
};

// What a record file says about its run; one per distinct content (hash).
struct RecordSummary
{
    std::string sha256;
    std::int64_t size = 0;
    std::string model; // "LQ310"
    std::string serial;
    std::string testName; // UTF-8
    int address = 0;
    std::int64_t runStart = 0;
    std::int64_t runEnd = 0; // time of the last sample; runStart when none
    int samples = 0;
    std::int64_t intervalSeconds = 0;
    std::int64_t downloadTime = 0;
    int excursions = 0; // events beyond any limit, over every channel
    bool truncated = false;
    std::vector<ChannelSummary> channels;

    bool operator==(const RecordSummary&) const = default;
};

// One path at which a record was found.
struct RecordPath
{
    std::string path; // absolute
    std::int64_t size = 0;
    std::int64_t mtime = 0; // nanoseconds since 1970, as the file system reports
    bool missing = false;   // gone at the last indexing; kept, not dropped
    // Its content at the last indexing differs from when the path was first
    // seen (or saved by the program): the record was changed since.
    bool changed = false;

    bool operator==(const RecordPath&) const = default;
};

// A catalogued record with all its paths.
struct CatalogueEntry
{
    RecordSummary record;
    std::vector<RecordPath> paths; // sorted by path
    bool Missing() const
    {
        for (const RecordPath& p : paths) {
            if (!p.missing) {
                return false;
            }
        }
        return true;
    }

    bool operator==(const CatalogueEntry&) const = default;
};

// A file that looked like a record but could not be used, and why.
struct RefusedFile
{
    std::string path;
    std::string reason; // in the edition current when it was refused

    bool operator==(const RefusedFile&) const = default;
};

// A search. Empty fields do not filter. Text fields match case-insensitively
// anywhere in the value.
struct CatalogueFilter
{
    std::string serial;
    std::string model;
    std::string text;                 // serial, test name, model or path
    std::optional<std::int64_t> from; // run start at or after
    std::optional<std::int64_t> to;   // run start before
    bool excursionsOnly = false;
};

// The order of a page of records. Ties go by hash, so pages never overlap.
struct CatalogueOrder
{
    enum class Key
    {
        Model,
        Serial,
        TestName,
        RunStart,
        RunEnd,
        Samples,
        Excursions,
        Path // the first of the record's paths
    };
    Key key = Key::RunStart;
    bool descending = true;
};

// A folder the indexing could not read, and the system's reason.
struct UnreadableFolder
{
    std::string path;
    std::string reason;

    bool operator==(const UnreadableFolder&) const = default;
};

// What an indexing pass did.
struct IndexReport
{
    int total = 0;     // candidate files found
    int seen = 0;      // candidate files looked at
    int read = 0;      // files hashed, read and stored (new or changed)
    int unchanged = 0; // skipped: same size and modification time
    int refused = 0;
    // Newly marked missing; a rebuild, which reads the whole library again,
    // counts every catalogued file that is gone.
    int missing = 0;
    // Files whose entry is now up to date in the catalogue.
    int stored = 0;
    bool cancelled = false;
    // The catalogue failed mid-way: the pass stopped, and what `stored`
    // counts stays stored. A rebuild that fails or is cancelled stores
    // nothing and leaves the catalogue as it was.
    bool failed = false;
    std::vector<UnreadableFolder> unreadable;
};

enum class VerifyState
{
    Unchanged,
    Modified,      // the content differs from the first indexing
    NotCatalogued, // the catalogue has never seen this path
    Unreadable,
};

struct VerifyResult
{
    std::string path;
    VerifyState state = VerifyState::NotCatalogued;
    std::int64_t firstIndexed = 0; // when the kept hash was taken
};
