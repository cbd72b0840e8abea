/*
 * Reverses the multi-byte fields of the 31-byte status block in place, with the field set chosen
 * by model. As a pure swap, the same routine serves both directions. The sound-level bytes are
 * read by raw offset.
 */
#include "model/DeviceStatus.h"

#include "model/ByteOrder.h"
#include "model/ModelTable.h"

#include <span>

void StatusFromDevice(std::uint8_t* bytes, int model)
{
    if (bytes == nullptr) {
        return;
    }
    // The caller must supply at least kDeviceStatusSize bytes.
    const std::span<std::uint8_t> b(bytes, kDeviceStatusSize);
    // Clock and RecCount are swapped for every model.
    Swap32At(b, 0);
    Swap16At(b, 4);
    // The sound-level meter's status stops after its limits; bytes 14 and 15
    // are its level settings.
    if (MeasuresSoundLevel(model)) {
        // Only the reading and the two limits are swapped; bytes 8-9 and everything from 14 on
        // keep their received order.
        for (const std::size_t off : {6u, 10u, 12u}) {
            Swap16At(b, off);
        }
        return;
    }
    // Bytes 18-22 are single bytes, so the offsets jump from 16 to 23.
    for (const std::size_t off : {6u, 8u, 10u, 12u, 14u, 16u, 23u, 25u, 27u}) {
        Swap16At(b, off);
    }
    // A CO2-limit model leaves bytes 29-30 in received order.
    if (!HasCo2Limit(model)) {
        Swap16At(b, 29);
    }
}

void StatusFromDevice(DeviceStatus* status, int model)
{
    StatusFromDevice(reinterpret_cast<std::uint8_t*>(status), model);
}

void StatusToDevice(DeviceStatus* status, int model)
{
    // Swapping twice restores the bytes, and the same model selects the same offsets both ways.
    StatusFromDevice(status, model);
}

std::uint8_t SampleLevelByte(const DeviceStatus& s)
{
    // Byte 14 is the first byte of HumiAlarmLow; the sound-level branch never swaps it.
    return reinterpret_cast<const std::uint8_t*>(&s)[14];
}

std::uint8_t NoiseLevelByte(const DeviceStatus& s)
{
    return reinterpret_cast<const std::uint8_t*>(&s)[15];
}
