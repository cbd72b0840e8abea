#pragma once

#include "device/DeviceChange.h"
#include "device/SimulatedHidBackend.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Drives the simulated instruments from a text file that another program (a
// shell, a test) appends to while this one runs, so an unplug or a slow
// instrument can be tried by hand. One command a line:
//   unplug N | replug N     instrument N (1-based, in the order --simulate named them)
//   press N                 the button of instrument N: its run starts
//   full N                  instrument N holds a finished run that fills its memory
//   latency MS              each report takes MS milliseconds
//   fail N                  the next N calls to the instruments fail
//   after K COMMAND         COMMAND before the first call to the instruments
//                           after their K-th (enumerations, opens, reports)
// Blank lines and lines starting with '#' are skipped; a line that is not a
// command is logged and skipped. Lines are taken once each, as they appear.
//
// Installed on a backend it reads the file before each of the backend's
// calls; Poll() reads it between calls too. Used from the one thread that
// uses the backend. The backend must outlive it.
class SimulationControl
{
public:
    using ChangeNotice = std::function<void(const DeviceChange&)>;

    SimulationControl(std::filesystem::path file, SimulatedHidBackend& backend);
    SimulationControl(const SimulationControl&) = delete;
    SimulationControl& operator=(const SimulationControl&) = delete;

    // Hooks the backend so that every call first takes new commands; also
    // makes the instruments lock against other programs driven by this file.
    void Install();
    // An unplug or replug is announced as the system's plug notice would be.
    void SetChangeNotice(ChangeNotice notice) { m_notice = std::move(notice); }
    // Takes new lines from the file and runs what is due.
    void Poll();

    // For tests: one line, as if read from the file.
    bool Apply(std::string_view line);

private:
    std::string LockFileBase() const;

    struct Pending
    {
        std::int64_t afterCalls;
        std::string command;
    };
    bool Run(std::string_view verb, long long argument);
    void RunDue();

    std::filesystem::path m_file;
    SimulatedHidBackend& m_backend;
    ChangeNotice m_notice;
    std::uintmax_t m_offset = 0;
    std::string m_partial; // a line still being written
    std::vector<Pending> m_pending;
    bool m_polling = false;
};
