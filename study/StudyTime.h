#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A study's period end as the user types it, in the computer's local time:
// "2026-12-15", "2026-12-15 14:03", "2026-12-15 14:03:07" (or with a "T"
// between date and time). A date alone is its first second, or with
// `endOfDay` its last, so "--to 2026-12-15" takes the whole day. Nothing for a
// text that is not one of these forms or not a real date and time.
std::optional<std::int64_t> ParseStudyTime(std::string_view text, bool endOfDay);
