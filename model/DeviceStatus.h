#pragma once

#include <cstddef>
#include <cstdint>

// Status block of an instrument (input report 5). Big-endian as received,
// host order after StatusFromDevice.
#pragma pack(push, 1)
struct DeviceStatus
{
    std::uint32_t Clock; // models 6/7: local wall clock counted as if UTC
    std::uint16_t RecCount;
    std::uint16_t Reading; // temperature raw; model 6: sound level raw
    std::uint16_t Humi;
    std::uint16_t AlarmLow;
    std::uint16_t AlarmHigh;
    std::uint16_t HumiAlarmLow; // model 6: byte 14 sample level, byte 15 noise level
    std::uint16_t HumiAlarmHigh;
    std::uint8_t UnitFlags;
    std::uint8_t ParamFlags; // bit 0 setting parameters, bit 1 a recorded run
    std::uint8_t Recording;
    std::uint8_t Reserved[2];
    std::uint16_t Press; // models 4/5: hPa x 10; model 7: CO2 ppm
    std::int16_t DiffP;
    std::uint16_t Noise; // model 5: noise x 10; model 7: CO2 limit
    std::int16_t Flow;
};
#pragma pack(pop)

static_assert(sizeof(DeviceStatus) == 31);
static_assert(offsetof(DeviceStatus, RecCount) == 4);
static_assert(offsetof(DeviceStatus, Reading) == 6);
static_assert(offsetof(DeviceStatus, Humi) == 8);
static_assert(offsetof(DeviceStatus, AlarmLow) == 10);
static_assert(offsetof(DeviceStatus, AlarmHigh) == 12);
static_assert(offsetof(DeviceStatus, HumiAlarmLow) == 14);
static_assert(offsetof(DeviceStatus, HumiAlarmHigh) == 16);
static_assert(offsetof(DeviceStatus, UnitFlags) == 18);
static_assert(offsetof(DeviceStatus, ParamFlags) == 19);
static_assert(offsetof(DeviceStatus, Recording) == 20);
static_assert(offsetof(DeviceStatus, Press) == 23);
static_assert(offsetof(DeviceStatus, DiffP) == 25);
static_assert(offsetof(DeviceStatus, Noise) == 27);
static_assert(offsetof(DeviceStatus, Flow) == 29);

inline constexpr std::size_t kDeviceStatusSize = sizeof(DeviceStatus);
inline constexpr std::uint8_t kParamFlagSetting = 0x01;
inline constexpr std::uint8_t kParamFlagRecord = 0x02;

// Converts 31 received bytes in place to host order; null does nothing.
void StatusFromDevice(std::uint8_t* bytes, int model);
void StatusFromDevice(DeviceStatus* status, int model);
// The inverse, for the simulated instrument (the conversion is a pure swap).
void StatusToDevice(DeviceStatus* status, int model);

inline std::uint16_t Co2Of(const DeviceStatus& s)
{
    return s.Press;
}
inline std::uint16_t Co2AlarmOf(const DeviceStatus& s)
{
    return s.Noise;
}
std::uint8_t SampleLevelByte(const DeviceStatus& s);
std::uint8_t NoiseLevelByte(const DeviceStatus& s);
