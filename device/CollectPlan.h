#pragma once

#include "model/TestParam.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Unattended collection, as plain decisions: what to do with one attached
// instrument, and the name its run is saved under. No device work here; the
// command-line loop and the program's automatic collection carry the steps
// out in the order given. Any thread.

// What is known of the instrument once its status (and, with a run, its
// record block) was read.
struct CollectFacts
{
    bool hasRun = false;   // the status names a recorded run with samples
    bool runSaved = false; // a saved file already holds that run (SavedRuns)
};

// What the user asked for beyond the copy.
struct CollectWishes
{
    bool setTime = false; // --set-time
    bool restart = false; // --restart, or the program's setting
};

enum class CollectStep
{
    Download, // stop, fetch and save under the naming template
    Verify,   // read the saved file back and compare it with what was received
    Catalogue,
    SetTime,
    Restart, // write the template's parameters: the next run starts
};

// The steps in order; none when there is nothing to collect. Each step runs
// only when every step before it succeeded, so a failed save or check never
// reaches the instrument's clock or its next run. The clock is set before the
// run starts: an instrument refuses a new clock while it records.
std::vector<CollectStep> PlanCollect(const CollectFacts& facts, const CollectWishes& wishes);

// The naming template of collected records when none is given.
inline constexpr std::string_view kDefaultNaming = "{model}_{serial}_{start:%Y%m%d-%H%M}";

// What the placeholders of a naming template stand for:
//   {model}            the model's name (LQ310 ...; "LQ" when unknown)
//   {serial}           the run's serial number (characters a file name
//                      cannot safely carry become '_')
//   {name}             the run's test name (the same)
//   {start[:FORMAT]}   the run's start, local time, FORMAT of %Y %y %m %d
//                      %H %M %S
//                      (default %Y%m%d-%H%M); the download time for a run
//                      without a start
//   {download[:FORMAT]} the download time, the same way
struct NamingFacts
{
    int model = 0;
    TestParam run{};
    std::int64_t downloadUtc = 0; // seconds since 1970
};

// The file name (without extension, relative to the data folder; a '/' of
// the template or of a time FORMAT makes a subfolder) or why the template is
// refused: an unknown placeholder, a "{" left open, an empty name, or a name
// that would leave the data folder (absolute, or with a ".." part).
std::variant<std::filesystem::path, std::string> ExpandNaming(std::string_view naming,
                                                              const NamingFacts& facts);
// The template checked on sample facts, before any instrument is touched;
// empty when it is usable.
std::string CheckNaming(std::string_view naming);

// `folder`/`stem`.LQRec, or with -2, -3... before the extension while that
// name exists, so an existing file is never written over.
std::filesystem::path UnusedRecordPath(const std::filesystem::path& folder,
                                       const std::filesystem::path& stem);
