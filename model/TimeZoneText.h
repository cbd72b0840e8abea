#pragma once

#include <cstdint>
#include <string>

// Which time zone the program's local times are in, for captions, `info` and
// export headers: "Europe/Berlin, UTC+01:00". The name is the zone's
// identifier (from TZ, else the system's /etc/localtime), else its
// abbreviation; the offset is the one in force at `atUtc` (seconds since
// 1970), so a record's zone reads right on either side of a daylight-saving
// change. Reads the environment: call from one thread at a time.
std::string LocalTimeZoneText(std::int64_t atUtc);

// "UTC+08:00", "UTC-03:30", "UTC+00:00" for an offset east of UTC in seconds.
std::string UtcOffsetText(long offsetSeconds);
