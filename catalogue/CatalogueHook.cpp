#include "catalogue/CatalogueHook.h"

#include "catalogue/PendingRecords.h"
#include "catalogue/RecordScan.h"
#include "diag/Log.h"

#include <QDateTime>
#include <array>

CatalogueOutcome CatalogueRecordFile(const std::filesystem::path& path, Catalogue::Origin origin,
                                     const std::string& setting)
{
    CatalogueOutcome outcome;
    const std::unique_ptr<Catalogue> catalogue = Catalogue::Open(setting, &outcome.reason);
    if (catalogue) {
        outcome.indexed = catalogue->IndexFile(path, origin);
        if (!outcome.indexed) {
            outcome.reason = catalogue->LastError();
        }
    }
    if (outcome.indexed) {
        return outcome;
    }
    if (diag::Enabled()) {
        diag::Write(diag::Level::Warning, "catalogue",
                    path.string() + " not catalogued: " + outcome.reason);
    }
    if (origin != Catalogue::Origin::Saved) {
        return outcome; // found again whenever it is opened or its folder is scanned
    }
    // The hash is taken now: tamper tracking starts from the file as written.
    const ScannedRecord scan = ScanRecordFile(path);
    const std::optional<CatalogueLocation> location =
        catalogue ? std::optional(catalogue->Location()) : ParseCatalogueLocation(setting);
    if (!scan.summary || !location) {
        outcome.queueReason =
            !scan.summary ? std::string(RecordReadReason(scan.error)) : "no catalogue to wait for";
        return outcome;
    }
    // Another process in another folder takes it from the queue.
    std::error_code ignored;
    outcome.queued = QueuePendingRecord(*location,
                                        {std::filesystem::absolute(path, ignored),
                                         scan.summary->sha256, QDateTime::currentSecsSinceEpoch()},
                                        &outcome.queueReason);
    return outcome;
}

std::string ChannelKey(int channel)
{
    static constexpr std::array<const char*, 8> kKeys{"temp",   "humi",  "dew_point", "pressure",
                                                      "diff_p", "noise", "flow",      "co2"};
    return channel >= 0 && channel < static_cast<int>(kKeys.size())
               ? kKeys[static_cast<std::size_t>(channel)]
               : "channel" + std::to_string(channel);
}
