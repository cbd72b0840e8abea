#pragma once

#include "device/Clock.h"
#include "device/CombinedHidBackend.h"
#include "device/SimulatedHidBackend.h"

#include <memory>
#include <string>
#include <vector>

class HidapiBackend;

struct BackendOptions
{
    std::vector<std::string> simulate; // product strings of simulated instruments
    bool realInstruments = true;       // also the attached ones, through hidapi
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

private:
    SimulatedHidBackend m_simulated;
    std::unique_ptr<HidapiBackend> m_real; // null without real instruments
    CombinedHidBackend m_combined;
};

std::unique_ptr<HidBackends> MakeBackend(const BackendOptions& options, Clock& clock);
