/*
 * Keeps one process-wide log sink behind a mutex and a separate on/off flag. Configure decides on
 * or off from the option or the environment and points the sink at the default file. Write builds
 * each line outside the lock: a UTC timestamp with milliseconds, the level name, the component and
 * the message with its line breaks flattened. It then takes the lock and sends the line to
 * standard error and to the file. The file is opened lazily by the first line written after
 * SetLogFile, and at most once per path.
 */
#include "diag/Log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <system_error>

namespace diag {
namespace {

// Every field is read and changed only while `mutex` is held.
struct Sink
{
    std::mutex mutex;
    std::filesystem::path file;
    std::ofstream out;
    bool triedOpen = false; // a file that failed once is not retried per line
};

Sink& TheSink()
{
    // A function-local static is built on first use, and C++ makes that construction thread-safe,
    // so no line can reach a sink that is not yet built.
    static Sink sink;
    return sink;
}

// Kept outside the Sink so that checking whether logging is on never takes the mutex.
std::atomic<bool> g_enabled{false};

std::string_view LevelName(Level level)
{
    switch (level) {
    case Level::Error:
        return "ERROR";
    case Level::Warning:
        return "WARN";
    case Level::Info:
        return "INFO";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

std::string Timestamp()
{
    using namespace std::chrono;
    // Seconds and the millisecond remainder both come from this one reading, so they agree: ms
    // 5123 gives second 5 and ".123Z".
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    // The reentrant POSIX form fills a local tm, so threads writing at the same moment never share
    // a static result.
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // strftime returns the count of characters it wrote, so the fraction and "Z" are appended
    // right after the seconds, inside the 40-byte buffer.
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms % 1000));
    return text;
}

// Called with the lock held.
std::ofstream* OpenFile(Sink& sink)
{
    if (sink.out.is_open()) {
        return &sink.out;
    }
    // An empty path means standard error only. A path that already failed once waits for
    // SetLogFile before it is tried again.
    if (sink.file.empty() || sink.triedOpen) {
        return nullptr;
    }
    // Set before the attempt, so a failed open is remembered and lines do not retry it.
    sink.triedOpen = true;
    std::error_code ignored;
    // A folder error is ignored here; the open below then fails and the line goes to standard
    // error only.
    std::filesystem::create_directories(sink.file.parent_path(), ignored);
    // Append mode keeps the lines of earlier runs.
    sink.out.open(sink.file, std::ios::app);
    return sink.out.is_open() ? &sink.out : nullptr;
}

} // namespace

bool Enabled()
{
    return g_enabled.load(std::memory_order_relaxed);
}

void SetEnabled(bool on)
{
    g_enabled.store(on, std::memory_order_relaxed);
}

bool Configure(bool verbose)
{
    const char* env = std::getenv("QUORVEL_LOG");
    // Only the exact string "1" switches the log on; "0", "true" or an empty value leave it off
    // unless `verbose` is set.
    const bool on = verbose || (env != nullptr && std::string_view(env) == "1");
    // The file is set before the flag is raised, so the first line written already finds it. When
    // off, the previous file setting is left as it was.
    if (on) {
        SetLogFile(DefaultLogFile());
    }
    SetEnabled(on);
    return on;
}

std::filesystem::path DefaultLogFile()
{
    const std::filesystem::path relative = std::filesystem::path("quorvel") / "quorvel.log";
    if (const char* state = std::getenv("XDG_STATE_HOME");
        state != nullptr && std::filesystem::path(state).is_absolute()) {
        return std::filesystem::path(state) / relative;
    }
    // An empty HOME is treated like an unset one.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
        return std::filesystem::path(home) / ".local" / "state" / relative;
    }
    return {};
}

void SetLogFile(std::filesystem::path file)
{
    Sink& sink = TheSink();
    const std::lock_guard lock(sink.mutex);
    // Closing and then clearing the error flags leaves the stream reusable. Resetting triedOpen
    // gives the new path one open attempt at the next line.
    sink.out.close();
    sink.out.clear();
    sink.file = std::move(file);
    sink.triedOpen = false;
}

std::filesystem::path LogFile()
{
    Sink& sink = TheSink();
    const std::lock_guard lock(sink.mutex);
    return sink.file;
}

void Write(Level level, std::string_view component, std::string_view message)
{
    if (!Enabled()) {
        return;
    }
    std::string line = Timestamp();
    line.append(" ").append(LevelName(level)).append(" ").append(component).append(": ");
    // Only the message part is flattened: "a\nb" becomes "a b", while the header is left alone.
    const std::size_t start = line.size();
    line.append(message);
    std::replace_if(
        line.begin() + static_cast<std::ptrdiff_t>(start), line.end(),
        [](char c) { return c == '\n' || c == '\r'; }, ' ');
    line += '\n';

    Sink& sink = TheSink();
    // One lock around both writes keeps each line whole and in the same order in both outputs.
    const std::lock_guard lock(sink.mutex);
    // The flush makes every line visible at once instead of waiting in a buffer.
    std::cerr << line << std::flush;
    if (std::ofstream* out = OpenFile(sink)) {
        *out << line << std::flush;
    }
}

} // namespace diag
