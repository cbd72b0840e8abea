/*
 * Drives one chosen HID instrument through HidBackend. Scan lists the enumerated devices whose
 * product name was read and starts with "LQ"; Choose keeps one entry, and each exchange opens
 * lazily through Open, which refuses unless the same path, product and serial are still attached.
 * Get and Put carry every input and output report through one shared m_buffer; a failure closes
 * the handle, so the next exchange reopens, and keeps the transport's error text and whether it
 * timed out. Parameter blocks travel as kParamChunks chunks and record pages as one request
 * followed by polled replies, both retried up to kReplyAttempts replies.
 */
#include "device/DeviceLink.h"

#include "diag/Log.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::string_view kLogComponent = "device";

// An empty error text is logged as "no cause given".
std::string CauseOf(std::string error)
{
    return error.empty() ? std::string("no cause given") : error;
}

// A report length the backend gives larger than the buffer is cut to kReportBufferSize.
std::size_t ClampLength(std::size_t length)
{
    return std::min(length, kReportBufferSize);
}

char LowerAscii(char c)
{
    // Only ASCII capitals are lowered; other bytes compare unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool SameDevicePath(std::string_view a, std::string_view b)
{
    // Case-insensitive and length-sensitive: "/Dev/Hidraw0" matches "/dev/hidraw0",
    // "/dev/hidraw01" does not.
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
            // The index is the position in the whole enumeration: when device 0 is skipped,
            // DeviceList[0] carries index 1.
            DeviceList.push_back({static_cast<int>(i), info.product, info.path, info.serial});
        }
    }
}

void DeviceLink::Choose(const DeviceEntry& entry)
{
    // Closing first keeps a handle to the previous instrument from serving the new choice.
    Close();
    m_chosen = entry;
    SelectedIndex = entry.index;
    ProductName = entry.product;
}

void DeviceLink::ClearChoice()
{
    Close();
    m_chosen = {};
    SelectedIndex = -1;
}

bool DeviceLink::ChosenAttached()
{
    // Enumerates anew on each call, so an instrument unplugged since the scan is noticed.
    const auto devices = m_backend.Enumerate(kInstrumentVendorId, kInstrumentProductId);
    return std::ranges::any_of(devices, [this](const HidDeviceInfo& info) {
        return SameDevicePath(info.path, m_chosen.path) && info.productRead &&
               info.product == m_chosen.product && info.serial == m_chosen.serial;
    });
}

bool DeviceLink::OpenFailed(std::string cause)
{
    // The cause is kept for later reporting; returning false lets callers return this call
    // directly.
    m_openError = std::move(cause);
    if (diag::Enabled()) {
        diag::Write(diag::Level::Error, kLogComponent,
                    "open " + (m_chosen.path.empty() ? std::string("(none)") : m_chosen.path) +
                        ": " + CauseOf(m_openError));
    }
    return false;
}

bool DeviceLink::Open()
{
    // An open link is not checked for its instrument again.
    if (m_isOpen) {
        return true;
    }
    if (m_chosen.path.empty()) {
        return OpenFailed("no instrument chosen");
    }
    // Another instrument may have taken the chosen one's place in the list,
    // or (on a real system) its device node: only the same instrument will do.
    if (!ChosenAttached()) {
        return OpenFailed("the chosen instrument (" + m_chosen.product + ", serial " +
                          (m_chosen.serial.empty() ? std::string("-") : m_chosen.serial) +
                          ") is not attached");
    }
    HidHandle handle = -1;
    if (!m_backend.OpenPath(m_chosen.path, handle)) {
        return OpenFailed(m_backend.LastError(-1));
    }
    m_openError.clear();
    m_handle = handle;
    std::string path;
    // The device path is replaced only when the backend gives one; otherwise the earlier value
    // stays.
    if (m_backend.DevicePath(handle, path)) {
        m_devicePath = path;
    }
    m_backend.SetTimeouts(handle, kGetReportTimeoutMs, kSetReportTimeoutMs);
    m_inLength = ClampLength(m_backend.InputReportLength(handle));
    m_outLength = ClampLength(m_backend.OutputReportLength(handle));
    // The pause follows the setup, before the first exchange.
    m_clock.SleepMs(kSettleMs);
    m_isOpen = true;
    return true;
}

void DeviceLink::Close()
{
    // Only a real handle is closed, while the state is reset each time, so repeated calls and the
    // destructor are harmless.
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

bool DeviceLink::TransportFailed(const Exchange& exchange, std::string_view call)
{
    // The error is read before Fail closes the handle and resets it to -1, and is put back after
    // Fail clears it.
    std::string error = m_backend.LastError(m_handle);
    // A timeout is told by the error text's prefix kNoAnswerWithin.
    const bool timedOut = error.starts_with(kNoAnswerWithin);
    const std::string line = std::string(call) + ": " + CauseOf(error);
    Fail(exchange, line);
    m_exchangeError = std::move(error);
    m_exchangeTimedOut = timedOut;
    return false;
}

bool DeviceLink::Fail(const Exchange& exchange, std::string_view cause)
{
    // Replies that came but were of no use (blank pages, wrong chunks) have
    // no words of the transport; TransportFailed puts its own back.
    m_exchangeError.clear();
    m_exchangeTimedOut = false;
    if (diag::Enabled()) {
        // The log line names the report, then its chunk and page when they are set (not -1), then
        // the cause.
        std::string line = "report " + std::to_string(exchange.id) + " (" +
                           std::string(ReportName(exchange.id)) + ")";
        if (exchange.chunk >= 0) {
            line += " chunk " + std::to_string(exchange.chunk);
        }
        if (exchange.page >= 0) {
            line += " page " + std::to_string(exchange.page);
        }
        line.append(": ").append(cause);
        diag::Write(diag::Level::Error, kLogComponent, line);
    }
    return Fail();
}

bool DeviceLink::Request(std::uint8_t reportId, ReportBuffer& buffer)
{
    return Get({reportId}, buffer);
}

bool DeviceLink::Send(const ReportBuffer& buffer)
{
    // The report id for the log is the buffer's first byte.
    return Put({buffer[0]}, buffer);
}

bool DeviceLink::Get(const Exchange& exchange, ReportBuffer& buffer)
{
    if (!Open()) {
        return false;
    }
    // The buffer is zeroed and the requested report id placed in byte 0 before the backend fills
    // m_inLength bytes.
    buffer.fill(0);
    buffer[0] = exchange.id;
    if (!m_backend.GetInputReport(m_handle, buffer.data(), m_inLength)) {
        return TransportFailed(exchange, "get input report");
    }
    return true;
}

bool DeviceLink::Put(const Exchange& exchange, const ReportBuffer& buffer)
{
    if (!Open()) {
        return false;
    }
    if (!m_backend.SetOutputReport(m_handle, buffer.data(), m_outLength)) {
        return TransportFailed(exchange, "set output report");
    }
    return true;
}

// The instrument answers a parameter request with its chunks in turn; a
// reply carrying the other chunk is skipped, up to kReplyAttempts replies.
bool DeviceLink::RequestChunk(ReportId id, int chunk, ParamStream& stream)
{
    const Exchange exchange{id, chunk};
    int lastNumber = -1;
    for (int attempt = 0; attempt < kReplyAttempts; ++attempt) {
        if (!Get(exchange, m_buffer)) {
            return false;
        }
        const ParamChunk reply = DecodeParamChunk(m_buffer);
        if (reply.number == chunk) {
            PlaceChunk(stream, reply);
            return true;
        }
        // Kept only for the log message below.
        lastNumber = reply.number;
    }
    // The message is built only when logging is on; otherwise an empty cause is passed.
    return Fail(exchange, diag::Enabled()
                              ? "no reply with this chunk in " + std::to_string(kReplyAttempts) +
                                    " replies (the last had chunk " + std::to_string(lastNumber) +
                                    ")"
                              : std::string());
}

bool DeviceLink::ReadParams(ParamBlock block, bool stopFirst, int model, TestParam& out)
{
    if (!Open()) {
        return false;
    }
    if (stopFirst) {
        EncodeStop(m_buffer);
        // The stop report goes out before any chunk is requested.
        if (!Put({ReportStop}, m_buffer)) {
            return false;
        }
    }
    const ReportId id = block == ParamBlock::Setting ? ReportSettingParams : ReportRecordParams;
    ParamStream stream{};
    // Chunks are asked for in order; any failure returns before `out` is assigned, so the caller's
    // block keeps its old contents.
    for (int chunk = 0; chunk < kParamChunks; ++chunk) {
        if (!RequestChunk(id, chunk, stream)) {
            return false;
        }
    }
    out = ParamsFromWire(stream, id, model);
    return true;
}

bool DeviceLink::WriteParams(TestParam& block, int model)
{
    if (!Open()) {
        return false;
    }
    // The caller's block itself gets the send time, not only the wire copy.
    block.SettingTime = static_cast<std::uint32_t>(m_clock.UtcSeconds());
    const ParamStream stream = ParamsToWire(block, ReportWriteParams, model);
    for (int chunk = 0; chunk < kParamChunks; ++chunk) {
        EncodeParamChunk(m_buffer, ReportWriteParams, static_cast<std::uint8_t>(chunk),
                         ChunkOf(stream, chunk));
        // A failed chunk stops the write, with the earlier chunks already sent.
        if (!Put({ReportWriteParams, chunk}, m_buffer)) {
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
    // Open may report an earlier open; the backend is asked again whether the handle is live.
    if (!m_backend.IsOpened(m_handle)) {
        if (diag::Enabled()) {
            diag::Write(diag::Level::Error, kLogComponent,
                        "report 1 (set time): the handle is not open: " +
                            CauseOf(m_backend.LastError(m_handle)));
        }
        return false;
    }
    // The instrument receives the current UTC seconds with the model and the time-zone bias.
    EncodeSetTime(m_buffer, static_cast<std::uint32_t>(m_clock.UtcSeconds()), model, tzBiasMinutes);
    return Put({ReportSetTime}, m_buffer);
}

// The page request is sent once; an all-0xFF reply means the page is not
// ready yet and is asked for again, up to kReplyAttempts replies.
bool DeviceLink::ReadPage(int page, int model, std::uint8_t* dest)
{
    if (!Open()) {
        return false;
    }
    EncodeRequestPage(m_buffer, page);
    if (!Put({ReportRequestPage, -1, page}, m_buffer)) {
        return false;
    }
    const Exchange reply{ReportPage, -1, page};
    for (int attempt = 0; attempt < kReplyAttempts; ++attempt) {
        if (!Get(reply, m_buffer)) {
            return false;
        }
        const PageBytes data = PagePayload(m_buffer);
        if (!IsBlankPage(data)) {
            // Only the model's sample bytes of the page are copied; `dest` must hold
            // PageSampleBytes(model) bytes.
            std::copy_n(data.begin(), PageSampleBytes(model), dest);
            return true;
        }
    }
    return Fail(reply, diag::Enabled() ? "blank in " + std::to_string(kReplyAttempts) + " replies"
                                       : std::string());
}

bool DeviceLink::ReadStatusReport(std::array<std::uint8_t, kDeviceStatusSize>& out)
{
    if (!Get({ReportStatus}, m_buffer)) {
        return false;
    }
    const StatusBytes wire = StatusPayload(m_buffer);
    // The status part of the reply is copied into the caller's array; a failed read leaves the
    // array as it was.
    std::copy(wire.begin(), wire.end(), out.begin());
    return true;
}
