#include "device/HidapiBackend.h"

#include "device/ReportDescriptor.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <hidapi/hidapi.h>
#include <iterator>
#include <memory>
#include <thread>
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

// hidapi's message for the last failure of `device` (null: of hid_init,
// enumeration or hid_open_path). hidraw's messages already carry the errno
// text; when hidapi has nothing to say ("Success"), the errno of the call.
std::string DescribeFailure(hid_device* device, int error)
{
    std::string text = Narrow(hid_error(device));
    if ((text.empty() || text == "Success") && error != 0) {
        text = std::strerror(error);
    }
    return text.empty() ? std::string("unknown") : text;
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
        if (opened.stuck.valid()) {
            opened.stuck.wait();
        }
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
        info.serial = Narrow(d->serial_number);
        out.push_back(std::move(info));
    }
    return out;
}

bool HidapiBackend::OpenPath(const std::string& path, HidHandle& handle)
{
    if (!m_initialised) {
        m_openError = "hidapi could not be initialised: " + DescribeFailure(nullptr, 0);
        return false;
    }
    // The lock comes first: a second program must not even open the node
    // while the first is mid-exchange.
    std::string lockError;
    std::optional<DeviceLock> lock = DeviceLock::Acquire(path, false, lockError);
    if (!lock) {
        m_openError = path + ": " + lockError;
        return false;
    }
    errno = 0;
    hid_device* device = hid_open_path(path.c_str());
    if (device == nullptr) {
        m_openError = path + ": " + DescribeFailure(nullptr, errno);
        return false;
    }
    const ReportLengths lengths = LengthsOf(path);
    handle = m_next++;
    m_open.emplace(handle,
                   Opened{device, path, lengths.input, lengths.output, {}, std::move(lock)});
    return true;
}

HidapiBackend::Opened* HidapiBackend::Find(HidHandle handle)
{
    const auto it = m_open.find(handle);
    return it == m_open.end() ? nullptr : &it->second;
}

void HidapiBackend::Close(HidHandle handle)
{
    Opened* o = Find(handle);
    if (o == nullptr) {
        return;
    }
    if (o->stuck.valid()) {
        // The kernel still holds a report of this device: close it, and
        // release its lock, once that report has come back.
        std::thread([device = o->device, stuck = std::move(o->stuck),
                     lock = std::move(o->lock)]() mutable {
            stuck.wait();
            hid_close(device);
        }).detach();
    } else {
        hid_close(o->device);
    }
    m_open.erase(handle);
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

// hidraw's reports block in the kernel for up to about 5 s, and nothing can
// shorten that wait; the time-outs are kept here and enforced by running
// each report on a helper thread with a deadline (WithDeadline).
bool HidapiBackend::SetTimeouts(HidHandle handle, unsigned getReportMs, unsigned setReportMs)
{
    Opened* o = Find(handle);
    if (o == nullptr) {
        return false;
    }
    o->getTimeoutMs = getReportMs;
    o->setTimeoutMs = setReportMs;
    return true;
}

bool HidapiBackend::WithDeadline(Opened* o, unsigned timeoutMs, const std::function<int()>& call,
                                 int& result)
{
    if (o->stuck.valid()) {
        return Failed(o, "an earlier report has not returned yet");
    }
    if (timeoutMs == 0) {
        result = call();
        return true;
    }
    std::future<int> pending = std::async(std::launch::async, call);
    if (pending.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        o->stuck = std::move(pending);
        return Failed(o, std::string(kNoAnswerWithin) + " " + std::to_string(timeoutMs) + " ms");
    }
    result = pending.get();
    return true;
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

bool HidapiBackend::Failed(Opened* o, std::string why)
{
    (o != nullptr ? o->lastError : m_openError) = std::move(why);
    return false;
}

bool HidapiBackend::GetInputReport(HidHandle handle, std::uint8_t* buffer, std::size_t length)
{
    Opened* o = Find(handle);
    if (o == nullptr || length == 0) {
        return Failed(o, o == nullptr ? "handle not open" : "report length 0");
    }
    int got = 0;
    hid_device* device = o->device;
    // The call may outlive this frame after a time-out: its buffer and its
    // errno are its own, so a late reply can never land in a later exchange.
    const auto error = std::make_shared<int>(0);
    const auto reply = std::make_shared<std::vector<std::uint8_t>>(buffer, buffer + length);
    if (!WithDeadline(
            o, o->getTimeoutMs,
            [device, reply, error] {
                errno = 0;
                const int n = hid_get_input_report(device, reply->data(), reply->size());
                *error = errno;
                return n;
            },
            got)) {
        return false;
    }
    std::copy(reply->begin(), reply->end(), buffer);
    if (got <= 0) {
        return Failed(o, got == 0 ? "empty reply" : DescribeFailure(o->device, *error));
    }
    return true;
}

bool HidapiBackend::SetOutputReport(HidHandle handle, const std::uint8_t* buffer,
                                    std::size_t length)
{
    Opened* o = Find(handle);
    if (o == nullptr || length == 0) {
        return Failed(o, o == nullptr ? "handle not open" : "report length 0");
    }
    int written = 0;
    hid_device* device = o->device;
    // The call may outlive this frame after a time-out: its errno travels in
    // a cell of its own.
    const auto error = std::make_shared<int>(0);
    const auto report = std::make_shared<std::vector<std::uint8_t>>(buffer, buffer + length);
    if (!WithDeadline(
            o, o->setTimeoutMs,
            [device, report, error] {
                errno = 0;
                const int n = hid_write(device, report->data(), report->size());
                *error = errno;
                return n;
            },
            written)) {
        return false;
    }
    if (written < 0) {
        return Failed(o, DescribeFailure(o->device, *error));
    }
    if (written != static_cast<int>(length)) {
        return Failed(o, "wrote " + std::to_string(written) + " of " + std::to_string(length) +
                             " bytes");
    }
    return true;
}

std::string HidapiBackend::LastError(HidHandle handle) const
{
    const auto it = m_open.find(handle);
    return it != m_open.end() ? it->second.lastError : m_openError;
}
