#pragma once

#include <optional>

// The device commands of the main window and the live view. The values are the
// menu command numbers, which the actions keep as their data.
enum class DeviceCommand : int
{
    SetParameters = 32775,
    DataDownload = 32776,
    UpdataControl = 32779,
    RefreshDisp = 32783,
    SetTime = 32785,
    RecvTestData = 32787,
    Refresh = 32788,
    Disconnect = 32789,
    Connect = 32790,
    ReadParameters = 32793,
    StopRecording = 32798,
};

// The menu number of a command, for the toolkit's side of it.
constexpr int CommandNumber(DeviceCommand command)
{
    return static_cast<int>(command);
}

// The command a menu number stands for; nothing for a number that is not a
// device command.
constexpr std::optional<DeviceCommand> DeviceCommandOf(int number)
{
    switch (static_cast<DeviceCommand>(number)) {
    case DeviceCommand::SetParameters:
    case DeviceCommand::DataDownload:
    case DeviceCommand::UpdataControl:
    case DeviceCommand::RefreshDisp:
    case DeviceCommand::SetTime:
    case DeviceCommand::RecvTestData:
    case DeviceCommand::Refresh:
    case DeviceCommand::Disconnect:
    case DeviceCommand::Connect:
    case DeviceCommand::ReadParameters:
    case DeviceCommand::StopRecording:
        return static_cast<DeviceCommand>(number);
    }
    return std::nullopt;
}
