#pragma once

#include "device/Clock.h"
#include "device/CollectPlan.h"
#include "device/DeviceLink.h"
#include "device/HidBackend.h"
#include "model/ParamRows.h"
#include "model/TestParam.h"

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

// Collection of one attached instrument, unattended: connect, status, and
// the steps PlanCollect gives, each only after the one before succeeded. No
// question is asked: the download is confirmed, the save goes under the
// naming template, and a run nobody saved is never erased. Used by
// `quorvel-cli collect` and by the program's automatic collection, on the
// thread that runs the device logic (the device thread in the program).

// How to collect, the same for every instrument of a run of the loop.
struct CollectSetup
{
    std::filesystem::path folder;        // the data folder the records go into
    std::string naming{kDefaultNaming};  // see CollectPlan.h
    CollectWishes wishes;                // clock, next run
    std::filesystem::path savedRunsFile; // see DeviceController::SetSavedRunsFile
    // The next run's block made of the instrument's setting block, or why it
    // cannot be (a template that does not fit, the field named). Null: the
    // setting block again. Called on the collecting thread; pure code only.
    std::function<std::variant<TestParam, std::string>(const TestParam& current, int model)>
        nextRun;
    std::string nextRunName; // how the line names those values; empty: "its own parameters"
    // Called once the copy is verified, before the clock and the next run.
    std::function<void(const std::filesystem::path& saved)> verified;
};

// One act on the instrument, as the audit trail enters it.
struct CollectAct
{
    enum class Kind
    {
        Connect,
        Download,
        SetTime,
        SetParameters,
    };
    Kind kind = Kind::Connect;
    bool done = true;
    std::string cause;                    // why it failed
    std::string file;                     // the device path (connect) or the saved record
    int samples = -1;                     // a download's
    std::string clock;                    // the new clock (set time), ISO with offset
    std::vector<ParamLineChange> changes; // the next run's changed fields
};

struct CollectReport
{
    enum class Outcome
    {
        Done,      // collected, or nothing to collect
        Failed,    // the line says why; the instrument is as it was (or its next run failed)
        Unplugged, // pulled out on the way: to be taken up again when it returns
    };
    Outcome outcome = Outcome::Done;
    std::string model;  // "LQ310", or "unknown model"
    std::string serial; // the USB serial number, or the block's
    std::string line;   // the one line said of it, in the current edition
    std::filesystem::path saved;
    int samples = 0;
};

// Collects the instrument `entry` names, through its own link on `backend`
// (the link's lock keeps another program out meanwhile). `onAct` gets each
// act as it ends; when it returns false (the trail cannot take it) the
// collection stops there, as failed. `backend`, `clock` and the callbacks
// are used only during the call.
CollectReport CollectInstrument(HidBackend& backend, Clock& clock, const DeviceEntry& entry,
                                const CollectSetup& setup,
                                const std::function<bool(const CollectAct&)>& onAct);
