/*
 * Builds the zone caption "name, UTC±hh:mm" for one moment. LocalTimeZoneText first refreshes the
 * C library's zone from TZ and converts the moment to local time. It then takes the name from
 * ZoneName, or from the tm_zone abbreviation when ZoneName finds none. UtcOffsetText formats the
 * offset by itself, and it is also the whole result when the conversion fails.
 */
#include "model/TimeZoneText.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <unistd.h>

namespace {

// The part after ".../zoneinfo/" of a zone file's path, or empty.
std::string ZoneOfPath(std::string_view path)
{
    constexpr std::string_view kMarker = "zoneinfo/";
    // rfind takes the last marker, so a path that holds "zoneinfo/" twice yields only the part
    // after the second one.
    const auto at = path.rfind(kMarker);
    return at == std::string_view::npos ? std::string()
                                        : std::string(path.substr(at + kMarker.size()));
}

std::string ZoneName()
{
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
        std::string_view name(tz);
        // A leading ':' is dropped, so ":Europe/Berlin" reads "Europe/Berlin" and
        // ":/usr/share/zoneinfo/Asia/Tokyo" goes on to the path branch.
        if (name.front() == ':') {
            name.remove_prefix(1);
        }
        if (!name.empty() && name.front() == '/') {
            return ZoneOfPath(name);
        }
        return std::string(name);
    }
    char target[PATH_MAX];
    // readlink writes no terminating NUL, so its length n is used instead; a /etc/localtime that
    // is a plain file rather than a link fails here and gives no name.
    const ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
    if (n > 0) {
        return ZoneOfPath(std::string_view(target, static_cast<std::size_t>(n)));
    }
    return {};
}

} // namespace

std::string UtcOffsetText(long offsetSeconds)
{
    // The offset is built from whole minutes of its magnitude: -12600 gives 210 minutes, which
    // prints as "UTC-03:30".
    const long minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
    char text[32];
    std::snprintf(text, sizeof text, "UTC%c%02ld:%02ld", offsetSeconds < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
    return text;
}

std::string LocalTimeZoneText(std::int64_t atUtc)
{
    ::tzset();
    const auto when = static_cast<std::time_t>(atUtc);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) {
        return UtcOffsetText(0);
    }
    std::string name = ZoneName();
    if (name.empty() && local.tm_zone != nullptr) {
        name = local.tm_zone;
    }
    const std::string offset = UtcOffsetText(local.tm_gmtoff);
    return name.empty() ? offset : name + ", " + offset;
}
