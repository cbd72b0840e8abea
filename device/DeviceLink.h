#pragma once

#include "Clock.h"
#include "HidBackend.h"
#include "TestParam.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t kReportBufferSize = 256;
inline constexpr std::size_t kPageDataBytes = 60;
inline constexpr std::size_t kParamStreamBytes = 118;
inline constexpr std::size_t kParamChunkBytes = 59;
inline constexpr int kSettleMs = 300;
inline constexpr unsigned kSetReportTimeoutMs = 1000;
inline constexpr int kReplyAttempts = 4;

using ReportBuffer = std::array<std::uint8_t, kReportBufferSize>;

enum ReportId : std::uint8_t
{
    ReportSetTime = 1,
    ReportWriteParams = 2,
    ReportStop = 3,
    ReportRequestPage = 4,
    ReportStatus = 5,
    ReportSettingParams = 6,
    ReportRecordParams = 7,
    ReportPage = 8,
};

enum class ParamBlock
{
    Setting,
    Record
};

// An instrument found by a scan: its enumeration index and product string.
struct DeviceEntry
{
    int index = -1;
    std::string product;
    std::string path;
};

// The connection to one instrument: handle, lengths and the exchanges of the
// report protocol. Any failed exchange closes the handle; Connected stays, so
// the next exchange opens the device again.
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
    bool ReadStatusReport(std::array<std::uint8_t, 31>& out);

private:
    bool Fail();
    bool RequestChunk(std::uint8_t reportId, int chunk, std::uint8_t* dest);

    HidBackend& m_backend;
    Clock& m_clock;
    HidHandle m_handle = -1;
    bool m_isOpen = false;
    std::string m_devicePath;
    std::size_t m_inLength = 0;
    std::size_t m_outLength = 0;
    ReportBuffer m_buffer{};
};

// Compares device paths the way the platform's notices name them: ignoring case.
bool SameDevicePath(std::string_view a, std::string_view b);
