#include "catalogue/CatalogueHook.h"

#include "diag/Log.h"

#include <array>

std::string CatalogueRecordFile(const std::filesystem::path& path, Catalogue::Origin origin,
                                const std::string& setting)
{
    std::string error;
    const std::unique_ptr<Catalogue> catalogue = Catalogue::Open(setting, &error);
    if (catalogue && !catalogue->IndexFile(path, origin)) {
        error = catalogue->LastError();
    }
    if (!error.empty() && diag::Enabled()) {
        diag::Write(diag::Level::Warning, "catalogue", path.string() + " not catalogued: " + error);
    }
    return error;
}

std::string ChannelKey(int channel)
{
    static constexpr std::array<const char*, 8> kKeys{"temp",   "humi",  "dew_point", "pressure",
                                                      "diff_p", "noise", "flow",      "co2"};
    return channel >= 0 && channel < static_cast<int>(kKeys.size())
               ? kKeys[static_cast<std::size_t>(channel)]
               : "channel" + std::to_string(channel);
}
