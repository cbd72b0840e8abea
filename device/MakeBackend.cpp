/*
 * Builds one run's backends: simulated, hidapi only when real instruments are wanted, their
 * combination, then simulated products and any control file.
 */
#include "device/MakeBackend.h"

#include "device/HidapiBackend.h"

namespace {

std::unique_ptr<HidapiBackend> MakeReal(bool wanted)
{
    return wanted ? std::make_unique<HidapiBackend>() : nullptr;
}

} // namespace

// m_combined takes pointers into m_real and m_simulated, so both must be declared, and hence
// built, before it.
HidBackends::HidBackends(const BackendOptions& options, Clock& clock)
    : m_simulated(clock), m_real(MakeReal(options.realInstruments)),
      m_combined(m_real.get(), &m_simulated)
{
    for (const std::string& product : options.simulate) {
        m_simulated.Add(product);
    }
    if (!options.simulateControl.empty()) {
        m_control = std::make_unique<SimulationControl>(options.simulateControl, m_simulated);
        m_control->Install();
    }
}

HidBackends::~HidBackends() = default;

std::unique_ptr<HidBackends> MakeBackend(const BackendOptions& options, Clock& clock)
{
    return std::make_unique<HidBackends>(options, clock);
}
