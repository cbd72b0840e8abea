/*
 * Presents a real and a simulated backend as one. Enumerate lists the real instruments first and
 * the simulated ones after. OpenPath finds which backend currently lists the path, opens it there
 * and hands out its own handle, mapped to that backend and its inner handle. Every per-handle call
 * forwards through that map and answers false, 0 or nothing for a handle it does not hold. Its own
 * handles count up from 1 and are not reused by this object.
 */
#include "device/CombinedHidBackend.h"

CombinedHidBackend::CombinedHidBackend(HidBackend* real, HidBackend* simulated)
    : m_real(real), m_simulated(simulated)
{
}

std::vector<HidDeviceInfo> CombinedHidBackend::Enumerate(std::uint16_t vendorId,
                                                         std::uint16_t productId)
{
    std::vector<HidDeviceInfo> all;
    // Either side may be null and then adds nothing.
    if (m_real != nullptr) {
        all = m_real->Enumerate(vendorId, productId);
    }
    if (m_simulated != nullptr) {
        std::vector<HidDeviceInfo> simulated = m_simulated->Enumerate(vendorId, productId);
        all.insert(all.end(), simulated.begin(), simulated.end());
    }
    return all;
}

// Lists both sides again with the instrument's fixed IDs on every call, so only a path listed
// right now is found. When both sides list the same path, the real backend wins.
HidBackend* CombinedHidBackend::Owner(const std::string& path)
{
    for (HidBackend* backend : {m_real, m_simulated}) {
        if (backend == nullptr) {
            continue;
        }
        for (const HidDeviceInfo& info :
             backend->Enumerate(kInstrumentVendorId, kInstrumentProductId)) {
            if (info.path == path) {
                return backend;
            }
        }
    }
    return nullptr;
}

bool CombinedHidBackend::OpenPath(const std::string& path, HidHandle& handle)
{
    HidBackend* backend = Owner(path);
    // Recorded even when no backend owns the path or the open fails, so LastError(-1) explains
    // this open.
    m_lastOpened = backend;
    HidHandle innerHandle = -1;
    if (backend == nullptr || !backend->OpenPath(path, innerHandle)) {
        return false;
    }
    // The caller's handle is written only on success; the map holds the pairing until Close.
    handle = m_next++;
    m_handles.emplace(handle, Inner{backend, innerHandle});
    return true;
}

std::string CombinedHidBackend::LastError(HidHandle handle) const
{
    if (const Inner* inner = Find(handle)) {
        return inner->first->LastError(inner->second);
    }
    // With no backend asked yet, there is no cause and the result is empty.
    return m_lastOpened != nullptr ? m_lastOpened->LastError(-1) : std::string{};
}

const CombinedHidBackend::Inner* CombinedHidBackend::Find(HidHandle handle) const
{
    const auto it = m_handles.find(handle);
    return it == m_handles.end() ? nullptr : &it->second;
}

// An unknown handle is ignored, so a second Close of the same handle does nothing.
void CombinedHidBackend::Close(HidHandle handle)
{
    if (const Inner* inner = Find(handle)) {
        inner->first->Close(inner->second);
        m_handles.erase(handle);
    }
}

bool CombinedHidBackend::IsOpened(HidHandle handle)
{
    const Inner* inner = Find(handle);
    return inner != nullptr && inner->first->IsOpened(inner->second);
}

bool CombinedHidBackend::DevicePath(HidHandle handle, std::string& path)
{
    const Inner* inner = Find(handle);
    return inner != nullptr && inner->first->DevicePath(inner->second, path);
}

bool CombinedHidBackend::SetTimeouts(HidHandle handle, unsigned getReportMs, unsigned setReportMs)
{
    const Inner* inner = Find(handle);
    return inner != nullptr && inner->first->SetTimeouts(inner->second, getReportMs, setReportMs);
}

// 0 for a handle that is not open here.
std::size_t CombinedHidBackend::InputReportLength(HidHandle handle)
{
    const Inner* inner = Find(handle);
    return inner != nullptr ? inner->first->InputReportLength(inner->second) : 0;
}

std::size_t CombinedHidBackend::OutputReportLength(HidHandle handle)
{
    const Inner* inner = Find(handle);
    return inner != nullptr ? inner->first->OutputReportLength(inner->second) : 0;
}

bool CombinedHidBackend::GetInputReport(HidHandle handle, std::uint8_t* buffer, std::size_t length)
{
    const Inner* inner = Find(handle);
    return inner != nullptr && inner->first->GetInputReport(inner->second, buffer, length);
}

bool CombinedHidBackend::SetOutputReport(HidHandle handle, const std::uint8_t* buffer,
                                         std::size_t length)
{
    const Inner* inner = Find(handle);
    return inner != nullptr && inner->first->SetOutputReport(inner->second, buffer, length);
}
