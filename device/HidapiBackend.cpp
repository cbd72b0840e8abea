#include "HidapiBackend.h"

#include "ReportDescriptor.h"
#include "TextFormat.h"

#include <filesystem>
#include <fstream>
#include <hidapi/hidapi.h>
#include <iterator>
#include <vector>

namespace {

// Reports of the family carry an id and 60 bytes; used when the kernel does
// not show the descriptor.
constexpr std::size_t kFallbackReportLength = 65;

std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (; text != nullptr && *text != 0 && out.size() < 260; ++text) {
        AppendUtf8(out, static_cast<char32_t>(*text));
    }
    return out;
}

// /dev/hidrawN -> /sys/class/hidraw/hidrawN/device/report_descriptor
ReportLengths LengthsOf(const std::string& devicePath)
{
    const std::filesystem::path node(devicePath);
    const auto sysfs =
        std::filesystem::path("/sys/class/hidraw") / node.filename() / "device/report_descriptor";
    std::ifstream in(sysfs, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ReportLengths lengths = ParseReportLengths(bytes);
    if (lengths.input == 0) {
        lengths.input = kFallbackReportLength;
    }
    if (lengths.output == 0) {
        lengths.output = kFallbackReportLength;
    }
    return lengths;
}

struct EnumerationDeleter
{
    void operator()(hid_device_info* list) const { hid_free_enumeration(list); }
};

} // namespace

HidapiBackend::HidapiBackend() : m_initialised(hid_init() == 0) {}

HidapiBackend::~HidapiBackend()
{
    for (auto& [handle, opened] : m_open) {
        hid_close(opened.device);
    }
    if (m_initialised) {
        hid_exit();
    }
}

std::vector<HidDeviceInfo> HidapiBackend::Enumerate(std::uint16_t vendorId, std::uint16_t productId)
{
    std::vector<HidDeviceInfo> out;
    if (!m_initialised) {
        return out;
    }
    const std::unique_ptr<hid_device_info, EnumerationDeleter> list(
        hid_enumerate(vendorId, productId));
    for (const hid_device_info* d = list.get(); d != nullptr; d = d->next) {
        HidDeviceInfo info;
        info.path = d->path != nullptr ? d->path : "";
        info.productRead = d->product_string != nullptr;
        info.product = Narrow(d->product_string);
        out.push_back(std::move(info));
    }
    return out;
}

bool HidapiBackend::Open(int index, std::uint16_t vendorId, std::uint16_t productId,
                         HidHandle& handle)
{
    const auto devices = Enumerate(vendorId, productId);
    if (index < 0 || static_cast<std::size_t>(index) >= devices.size()) {
        return false;
    }
    const std::string& path = devices[static_cast<std::size_t>(index)].path;
    hid_device* device = hid_open_path(path.c_str());
    if (device == nullptr) {
        return false;
    }
    const ReportLengths lengths = LengthsOf(path);
    handle = m_next++;
    m_open[handle] = {device, path, lengths.input, lengths.output};
    return true;
}

HidapiBackend::Opened* HidapiBackend::Find(HidHandle handle)
{
    const auto it = m_open.find(handle);
    return it == m_open.end() ? nullptr : &it->second;
}

void HidapiBackend::Close(HidHandle handle)
{
    if (Opened* o = Find(handle)) {
        hid_close(o->device);
        m_open.erase(handle);
    }
}

bool HidapiBackend::IsOpened(HidHandle handle)
{
    return Find(handle) != nullptr;
}

bool HidapiBackend::DevicePath(HidHandle handle, std::string& path)
{
    const Opened* o = Find(handle);
    if (o == nullptr) {
        return false;
    }
    path = o->path;
    return true;
}

// hidraw's reports are synchronous and the kernel keeps its own time-outs;
// there is nothing to set, only a handle to check.
bool HidapiBackend::SetTimeouts(HidHandle handle, unsigned, unsigned)
{
    return Find(handle) != nullptr;
}

std::size_t HidapiBackend::InputReportLength(HidHandle handle)
{
    const Opened* o = Find(handle);
    return o != nullptr ? o->inputLength : 0;
}

std::size_t HidapiBackend::OutputReportLength(HidHandle handle)
{
    const Opened* o = Find(handle);
    return o != nullptr ? o->outputLength : 0;
}

bool HidapiBackend::GetInputReport(HidHandle handle, std::uint8_t* buffer, std::size_t length)
{
    Opened* o = Find(handle);
    return o != nullptr && length > 0 && hid_get_input_report(o->device, buffer, length) > 0;
}

bool HidapiBackend::SetOutputReport(HidHandle handle, const std::uint8_t* buffer,
                                    std::size_t length)
{
    Opened* o = Find(handle);
    return o != nullptr && length > 0 &&
           hid_write(o->device, buffer, length) == static_cast<int>(length);
}
