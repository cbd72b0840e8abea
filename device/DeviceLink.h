#pragma once

#include "device/Clock.h"
#include "device/HidBackend.h"
#include "device/Reports.h"
#include "model/TestParam.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kSettleMs = 300;
inline constexpr unsigned kSetReportTimeoutMs = 1000;
// A silent instrument must not hold an exchange for the kernel's own limit
// (about 5 s a report): an input report gets as long as an output report.
inline constexpr unsigned kGetReportTimeoutMs = 1000;
inline constexpr int kReplyAttempts = 4;

enum class ParamBlock
{
    Setting,
    Record
};

// An instrument found by a scan: its enumeration index, product string, device
// path and USB serial number.
struct DeviceEntry
{
    int index = -1;
    std::string product;
    std::string path;
    std::string serial; // the USB serial number, empty when none
};

// The connection to one instrument: handle, lengths and the exchanges of the
// report protocol (laid out by device/Reports.h). Any failed exchange closes
// the handle; Connected stays, so the next exchange opens the device again,
// and only the instrument chosen at Connect: the one at its path with its
// product and serial number. Enumeration indexes shift when another
// instrument is plugged or pulled, so they never choose what is opened.
// Every failure is written to the diagnostics log (diag/Log.h) with its
// report, chunk or page and the backend's cause. One thread at a time.
class DeviceLink
{
public:
    DeviceLink(HidBackend& backend, Clock& clock);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Set by the connection logic.
    int SelectedIndex = -1;
    bool Connected = false;
    std::vector<DeviceEntry> DeviceList;
    std::string ProductName;

    HidHandle Handle() const { return m_handle; }
    bool IsOpen() const { return m_isOpen; }
    const std::string& DevicePath() const { return m_devicePath; }

    // Fills DeviceList with the attached instruments whose product string
    // begins with "LQ".
    void Scan();
    // Makes `entry` the instrument every later Open reaches; SelectedIndex
    // and ProductName follow it. Closes any open handle first.
    void Choose(const DeviceEntry& entry);
    // Forgets the choice (Disconnect, a new Connect).
    void ClearChoice();
    const DeviceEntry& Chosen() const { return m_chosen; }
    // Why the last Open failed, in the transport's words (for example
    // kInUseByAnotherProgram); empty after a successful Open.
    const std::string& LastOpenError() const { return m_openError; }
    // Why the last failed exchange failed: the transport's words (empty when
    // the instrument answered with nothing usable), and whether it was a
    // time-out. Kept until the next failed exchange.
    const std::string& LastExchangeError() const { return m_exchangeError; }
    bool LastExchangeTimedOut() const { return m_exchangeTimedOut; }
    // The chosen instrument is in the enumeration under its path, product
    // and serial number (asks the system each time).
    bool ChosenAttached();

    bool Open();
    void Close();
    bool Request(std::uint8_t reportId, ReportBuffer& buffer);
    bool Send(const ReportBuffer& buffer);

    // The 88-byte block in host order for the model.
    bool ReadParams(ParamBlock block, bool stopFirst, int model, TestParam& out);
    // Stamps the block's SettingTime with the current time, then sends it.
    bool WriteParams(TestParam& block, int model);
    // tzBiasMinutes: UTC = local + bias; sent to models 6 and 7 only.
    bool SendTime(int model, std::int16_t tzBiasMinutes);
    // Copies the page's whole samples (60 / b of them) to dest.
    bool ReadPage(int page, int model, std::uint8_t* dest);
    // The status block in wire order (Reports.h's DecodeStatus converts it).
    bool ReadStatusReport(std::array<std::uint8_t, kDeviceStatusSize>& out);

private:
    // One exchange as the log names it; -1 for no chunk or page.
    struct Exchange
    {
        std::uint8_t id = 0;
        int chunk = -1;
        int page = -1;
    };

    bool Fail();
    // Logs why the exchange failed, then closes the handle.
    bool Fail(const Exchange& exchange, std::string_view cause);
    bool Get(const Exchange& exchange, ReportBuffer& buffer);
    bool Put(const Exchange& exchange, const ReportBuffer& buffer);
    bool RequestChunk(ReportId id, int chunk, ParamStream& stream);
    // A failed report: the transport's words, then Fail.
    bool TransportFailed(const Exchange& exchange, std::string_view call);
    bool OpenFailed(std::string cause);

    HidBackend& m_backend;
    Clock& m_clock;
    HidHandle m_handle = -1;
    bool m_isOpen = false;
    std::string m_devicePath;
    DeviceEntry m_chosen;
    std::string m_openError;
    std::string m_exchangeError;
    bool m_exchangeTimedOut = false;
    std::size_t m_inLength = 0;
    std::size_t m_outLength = 0;
    ReportBuffer m_buffer{};
};

// Compares device paths the way the platform's notices name them: ignoring case.
bool SameDevicePath(std::string_view a, std::string_view b);
