#pragma once

#include "model/DeviceModel.h"
#include "model/TestCtrl.h"

#include <cstdint>
#include <filesystem>
#include <string>

// What the program knows and decides about the connected instrument beyond
// the link itself. The main window owns one and hands it to DeviceController;
// its settings members keep the names of their stored values. A plain value:
// the device thread hands the window a whole copy, so a new member reaches
// the window without further code. The shown record is not kept here (see
// RecordSession).
struct DeviceState
{
    // Application members and settings.
    int DevType = DeviceNone;
    int ReadParamInterval = 5;      // seconds between polls
    bool EnAutoReadParam = true;    // auto refresh
    std::int16_t TzBiasMinutes = 0; // UTC = local + bias, read once at start
    std::filesystem::path DataFolder;
    bool StatusValid = false;
    CTestCtrl TestCtrl;

    // Main-frame members.
    bool PollingAllowed = true;
    bool DownloadPending = false;
    // The record file last saved or opened (the "DatRecFile" setting at
    // start): the next download is proposed in its folder.
    std::string RecordPath;

    // When the instrument last answered a status request, and since when it
    // has not (0: it answers), UTC seconds: stale readings are shown as such.
    std::int64_t LastAnswerUtc = 0;
    std::int64_t SilentSinceUtc = 0;
    // The system said the chosen instrument was pulled out (until it returns).
    bool Unplugged = false;

    // Poll and lamp timing, processor-clock milliseconds.
    std::int64_t LastPoll = -1;
    int LampIndex = -1;
    std::int64_t GreenSince = -1;
    std::int64_t DarkSince = -1;
};
