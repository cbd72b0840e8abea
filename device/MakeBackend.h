#pragma once

#include "device/Clock.h"
#include "device/CombinedHidBackend.h"
#include "device/SimulatedHidBackend.h"
#include "device/SimulationControl.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class HidapiBackend;

struct BackendOptions
{
    std::vector<std::string> simulate; // product strings of simulated instruments
    bool realInstruments = true;       // also the attached ones, through hidapi
    // A file of commands for the simulated instruments (SimulationControl);
    // empty for none.
    std::filesystem::path simulateControl;
};

// The HID backends of one program run: the attached instruments followed by
// the simulated ones, as one list, so that simulated instruments add to what
// a scan finds. Not movable: the combination points into its members.
class HidBackends
{
public:
    // `clock` paces the simulated instruments and must outlive this object.
    HidBackends(const BackendOptions& options, Clock& clock);
    ~HidBackends();
    HidBackends(const HidBackends&) = delete;
    HidBackends& operator=(const HidBackends&) = delete;

    // What the device link talks to.
    HidBackend& Backend() { return m_combined; }
    SimulatedHidBackend& Simulated() { return m_simulated; }
    // Null without a control file.
    SimulationControl* Control() { return m_control.get(); }

private:
    SimulatedHidBackend m_simulated;
    std::unique_ptr<HidapiBackend> m_real; // null without real instruments
    CombinedHidBackend m_combined;
    std::unique_ptr<SimulationControl> m_control;
};

std::unique_ptr<HidBackends> MakeBackend(const BackendOptions& options, Clock& clock);
