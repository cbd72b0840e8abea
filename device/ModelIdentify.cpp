#include "device/ModelIdentify.h"

#include "model/DeviceModel.h"

#include <array>
#include <utility>

int IdentifyModel(std::string_view productString)
{
    static constexpr std::array<std::pair<std::string_view, int>, 7> kPrefixes{{
        {"LQ310B", DeviceLQ310B},
        {"LQ535", DeviceLQ535},
        {"LQ310", DeviceLQ310},
        {"LQ311", DeviceLQ311},
        {"LQ313", DeviceLQ313},
        {"LQ4720", DeviceLQ4720},
        {"LQ6000", DeviceLQ6000},
    }};
    for (const auto& [prefix, model] : kPrefixes) {
        if (productString.starts_with(prefix)) {
            return model;
        }
    }
    return DeviceNone;
}
