#include "DeviceLink.h"

#include "DeviceModel.h"

#include <algorithm>
#include <cstring>

namespace {

std::size_t ClampLength(std::size_t length)
{
    return std::min(length, kReportBufferSize);
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool SameDevicePath(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

DeviceLink::DeviceLink(HidBackend& backend, Clock& clock) : m_backend(backend), m_clock(clock) {}

DeviceLink::~DeviceLink()
{
    Close();
}

void DeviceLink::Scan()
{
    DeviceList.clear();
    const auto devices = m_backend.Enumerate(kInstrumentVendorId, kInstrumentProductId);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const HidDeviceInfo& info = devices[i];
        if (info.productRead && info.product.starts_with("LQ")) {
            DeviceList.push_back({static_cast<int>(i), info.product, info.path});
        }
    }
}

bool DeviceLink::Open()
{
    if (m_isOpen) {
        return true;
    }
    HidHandle handle = -1;
    if (SelectedIndex < 0 ||
        !m_backend.Open(SelectedIndex, kInstrumentVendorId, kInstrumentProductId, handle)) {
        return false;
    }
    m_handle = handle;
    std::string path;
    if (m_backend.DevicePath(handle, path)) {
        m_devicePath = path;
    }
    m_backend.SetTimeouts(handle, 0, kSetReportTimeoutMs);
    m_inLength = ClampLength(m_backend.InputReportLength(handle));
    m_outLength = ClampLength(m_backend.OutputReportLength(handle));
    m_clock.SleepMs(kSettleMs);
    m_isOpen = true;
    return true;
}

void DeviceLink::Close()
{
    if (m_isOpen && m_handle != -1) {
        m_backend.Close(m_handle);
    }
    m_isOpen = false;
    m_handle = -1;
}

bool DeviceLink::Fail()
{
    Close();
    return false;
}

bool DeviceLink::Request(std::uint8_t reportId, ReportBuffer& buffer)
{
    if (!Open()) {
        return false;
    }
    buffer.fill(0);
    buffer[0] = reportId;
    if (!m_backend.GetInputReport(m_handle, buffer.data(), m_inLength)) {
        return Fail();
    }
    return true;
}

bool DeviceLink::Send(const ReportBuffer& buffer)
{
    if (!Open()) {
        return false;
    }
    if (!m_backend.SetOutputReport(m_handle, buffer.data(), m_outLength)) {
        return Fail();
    }
    return true;
}

bool DeviceLink::RequestChunk(std::uint8_t reportId, int chunk, std::uint8_t* dest)
{
    for (int attempt = 0; attempt < kReplyAttempts; ++attempt) {
        if (!Request(reportId, m_buffer)) {
            return false;
        }
        if (m_buffer[1] == chunk) {
            std::memcpy(dest, m_buffer.data() + 2, kParamChunkBytes);
            return true;
        }
    }
    return Fail();
}

bool DeviceLink::ReadParams(ParamBlock block, bool stopFirst, int model, TestParam& out)
{
    if (!Open()) {
        return false;
    }
    if (stopFirst) {
        m_buffer.fill(0);
        m_buffer[0] = ReportStop;
        if (!Send(m_buffer)) {
            return false;
        }
    }
    const std::uint8_t id = block == ParamBlock::Setting ? ReportSettingParams : ReportRecordParams;
    std::array<std::uint8_t, kParamStreamBytes> stream{};
    for (int chunk = 0; chunk < 2; ++chunk) {
        if (!RequestChunk(id, chunk, stream.data() + chunk * kParamChunkBytes)) {
            return false;
        }
    }
    FromDeviceOrder(stream.data(), model);
    std::memcpy(&out, stream.data(), kTestParamSize);
    return true;
}

bool DeviceLink::WriteParams(TestParam& block, int model)
{
    if (!Open()) {
        return false;
    }
    block.SettingTime = static_cast<std::uint32_t>(m_clock.UtcSeconds());
    std::array<std::uint8_t, kParamStreamBytes> stream{};
    ToDeviceOrder(stream.data(), &block, model);
    for (int chunk = 0; chunk < 2; ++chunk) {
        m_buffer.fill(0);
        m_buffer[0] = ReportWriteParams;
        m_buffer[1] = static_cast<std::uint8_t>(chunk);
        std::memcpy(m_buffer.data() + 2, stream.data() + chunk * kParamChunkBytes,
                    kParamChunkBytes);
        if (!Send(m_buffer)) {
            return false;
        }
    }
    return true;
}

bool DeviceLink::SendTime(int model, std::int16_t tzBiasMinutes)
{
    if (!Open()) {
        return false;
    }
    if (!m_backend.IsOpened(m_handle)) {
        return false;
    }
    const auto now = static_cast<std::uint32_t>(m_clock.UtcSeconds());
    m_buffer.fill(0);
    m_buffer[0] = ReportSetTime;
    for (int i = 0; i < 4; ++i) {
        m_buffer[1 + i] = static_cast<std::uint8_t>(now >> (24 - 8 * i));
    }
    if (model == DeviceLQ535 || model == DeviceLQ6000) {
        const auto bias = static_cast<std::uint16_t>(tzBiasMinutes);
        m_buffer[5] = static_cast<std::uint8_t>(bias >> 8);
        m_buffer[6] = static_cast<std::uint8_t>(bias);
    }
    return Send(m_buffer);
}

bool DeviceLink::ReadPage(int page, int model, std::uint8_t* dest)
{
    if (!Open()) {
        return false;
    }
    m_buffer.fill(0);
    m_buffer[0] = ReportRequestPage;
    m_buffer[1] = static_cast<std::uint8_t>(page >> 8);
    m_buffer[2] = static_cast<std::uint8_t>(page);
    if (!Send(m_buffer)) {
        return false;
    }
    const std::size_t b = BytesPerSample(model);
    const std::size_t bytes = (kPageDataBytes / b) * b;
    for (int attempt = 0; attempt < kReplyAttempts; ++attempt) {
        if (!Request(ReportPage, m_buffer)) {
            return false;
        }
        const auto* data = m_buffer.data() + 1;
        if (std::any_of(data, data + kPageDataBytes, [](std::uint8_t v) { return v != 0xFF; })) {
            std::memcpy(dest, data, bytes);
            return true;
        }
    }
    return Fail();
}

bool DeviceLink::ReadStatusReport(std::array<std::uint8_t, 31>& out)
{
    if (!Request(ReportStatus, m_buffer)) {
        return false;
    }
    std::memcpy(out.data(), m_buffer.data() + 1, out.size());
    return true;
}
