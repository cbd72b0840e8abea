/*
 * Tails a control file that another program appends to and turns each complete line into an action
 * on the simulated backend. Poll reads only the bytes added since the last read and keeps an
 * unfinished last line in m_partial. It passes each whole line to Apply, which either runs it
 * through Run at once or queues it in m_pending with a call count. RunDue then runs every queued
 * command whose count the backend's call count has reached. Install hooks Poll onto each backend
 * call and gives the backend a lock file base derived from the control file's path, so programs
 * reading the same file share one set of lock files.
 */
#include "device/SimulationControl.h"

#include "diag/Log.h"
#include "model/DeviceModel.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

constexpr std::string_view kLogComponent = "simulate";

// Strips spaces, tabs and carriage returns at both ends, so a line written with CRLF endings still
// yields "unplug 2" rather than "unplug 2\r".
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Splits "verb 12 rest" into the verb, the number and what follows it.
bool Split(std::string_view line, std::string_view& verb, long long& number, std::string_view& rest)
{
    // A line with no blank at all, such as a lone verb, is rejected, because every command takes a
    // number.
    const std::size_t space = line.find_first_of(" \t");
    if (space == std::string_view::npos) {
        return false;
    }
    verb = line.substr(0, space);
    std::string_view tail = Trim(line.substr(space));
    // from_chars accepts a leading minus, so "after -3 press 1" parses here and is rejected later
    // by the range checks; a non-numeric word after the verb fails here.
    const auto [end, error] = std::from_chars(tail.data(), tail.data() + tail.size(), number);
    if (error != std::errc() || end == tail.data()) {
        return false;
    }
    // Whatever follows the digits becomes rest: for "after 5 press 2" that is "press 2", and for
    // "unplug 2x" it is "x", which Apply then refuses.
    rest = Trim(tail.substr(static_cast<std::size_t>(end - tail.data())));
    return true;
}

} // namespace

SimulationControl::SimulationControl(std::filesystem::path file, SimulatedHidBackend& backend)
    : m_file(std::move(file)), m_backend(backend)
{
}

// Where the instruments' lock files go: one set per control file, shared by
// every program started with it, in the user's runtime folder rather than
// beside the control file (which may be anywhere, /dev/zero included).
std::string SimulationControl::LockFileBase() const
{
    std::error_code error;
    std::filesystem::path folder;
    // Falls back to the system temp folder when XDG_RUNTIME_DIR is unset, empty or not a
    // directory; filesystem errors land in error instead of throwing.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime != '\0' && std::filesystem::is_directory(runtime, error)) {
        folder = runtime;
    } else {
        folder = std::filesystem::temp_directory_path(error);
    }
    // weakly_canonical makes a relative and an absolute spelling of the same file hash alike; if
    // it fails the key is empty and the raw path is hashed instead.
    const std::string key = std::filesystem::weakly_canonical(m_file, error).string();
    std::uint64_t hash = 1469598103934665603ULL; // FNV-1a: the same in every program
    for (const unsigned char c : key.empty() ? m_file.string() : key) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    // The fixed prefix, sixteen hex digits of the 64-bit hash and the terminator fit well within
    // 40 bytes.
    char name[40];
    std::snprintf(name, sizeof name, "quorvel-sim-%016llx", static_cast<unsigned long long>(hash));
    return (folder / name).string();
}

void SimulationControl::Install()
{
    m_backend.SetLockFileBase(LockFileBase());
    // The hook captures this, so the control must stay alive for as long as the backend can make
    // calls.
    m_backend.OnEachCall([this] { Poll(); });
}

void SimulationControl::Poll()
{
    if (m_polling) {
        return; // an unplug's notice may call back into the backend
    }
    m_polling = true;
    std::error_code error;
    // If file_size fails, for example because the file is missing, nothing is read and only due
    // commands run. A size below the offset means the file was truncated or replaced, so reading
    // restarts at its start and any half line is dropped.
    const std::uintmax_t size = std::filesystem::file_size(m_file, error);
    if (!error && size < m_offset) {
        m_offset = 0; // the file was started afresh
        m_partial.clear();
    }
    if (!error && size > m_offset) {
        std::ifstream in(m_file, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(m_offset));
        // The buffer is sized to the growth that file_size reported, then cut to what read
        // actually returned. The offset therefore advances only by bytes really read, and a short
        // read is picked up on the next Poll.
        std::string added(static_cast<std::size_t>(size - m_offset), '\0');
        in.read(added.data(), static_cast<std::streamsize>(added.size()));
        added.resize(static_cast<std::size_t>(in.gcount()));
        m_offset += added.size();
        m_partial += added;
        std::size_t newline = 0;
        // Each complete line leaves m_partial before Apply runs it. Given "press 1\nunpl", this
        // applies "press 1" and keeps "unpl" for the next Poll.
        while ((newline = m_partial.find('\n')) != std::string::npos) {
            const std::string line = m_partial.substr(0, newline);
            m_partial.erase(0, newline + 1);
            Apply(line);
        }
    }
    // Runs delayed commands even when the file did not grow, since the call count may have passed
    // their threshold.
    RunDue();
    m_polling = false;
}

bool SimulationControl::Apply(std::string_view raw)
{
    const std::string_view line = Trim(raw);
    // Blank and comment lines count as accepted, so they raise no warning.
    if (line.empty() || line.front() == '#') {
        return true;
    }
    std::string_view verb;
    std::string_view rest;
    long long number = 0;
    bool ok = Split(line, verb, number, rest);
    if (ok && verb == "after") {
        // The command after the count is stored unparsed and is checked only when it runs. RunDue
        // is called at once, so "after 0 press 1", or a count already passed, runs now rather than
        // on the next call.
        ok = number >= 0 && !rest.empty();
        if (ok) {
            m_pending.push_back({number, std::string(rest)});
            RunDue();
        }
    } else if (ok) {
        // Any other verb must have nothing after its number, so "latency 50 ms" is rejected.
        ok = rest.empty() && Run(verb, number);
    }
    if (!ok) {
        diag::Write(diag::Level::Warning, kLogComponent,
                    "skipped control line '" + std::string(line) +
                        "' (unplug N, replug N, latency MS, fail N or after K COMMAND)");
    }
    return ok;
}

bool SimulationControl::Run(std::string_view verb, long long argument)
{
    const std::size_t count = m_backend.InstrumentCount();
    if (verb == "unplug" || verb == "replug") {
        // Instruments are 1-based: N from 1 to InstrumentCount maps to index N-1, while 0 or
        // anything past the count makes the line invalid.
        if (argument < 1 || static_cast<std::size_t>(argument) > count) {
            return false;
        }
        const std::size_t i = static_cast<std::size_t>(argument - 1);
        const bool unplug = verb == "unplug";
        unplug ? m_backend.Unplug(i) : m_backend.Replug(i);
        diag::Write(diag::Level::Info, kLogComponent,
                    std::string(verb) + " " + m_backend.Instrument(i).Path());
        // Without a notice installed, the change happens on the backend only and nobody is told.
        if (m_notice) {
            m_notice({unplug ? DeviceChangeKind::Removal : DeviceChangeKind::Arrival,
                      m_backend.Instrument(i).Path()});
        }
        return true;
    }
    if (verb == "press" && argument >= 1 && static_cast<std::size_t>(argument) <= count) {
        m_backend.Instrument(static_cast<std::size_t>(argument - 1)).PressButton();
        return true;
    }
    if (verb == "full" && argument >= 1 && static_cast<std::size_t>(argument) <= count) {
        SimulatedInstrument& instrument =
            m_backend.Instrument(static_cast<std::size_t>(argument - 1));
        instrument.SetRecordedRun(MaxTestRec(instrument.Model()));
        return true;
    }
    // Latency is capped at one minute per report and fail at one million calls; out-of-range
    // values fall through to false, and the caller logs the line.
    if (verb == "latency" && argument >= 0 && argument <= 60000) {
        m_backend.SetLatencyMs(static_cast<int>(argument));
        return true;
    }
    if (verb == "fail" && argument >= 0 && argument <= 1000000) {
        m_backend.FailNextCalls(static_cast<int>(argument));
        return true;
    }
    return false;
}

void SimulationControl::RunDue()
{
    // An erased entry is not followed by ++i, so the entry that shifts into slot i is checked in
    // the same pass.
    for (std::size_t i = 0; i < m_pending.size();) {
        if (m_backend.CallCount() >= m_pending[i].afterCalls) {
            // The command is copied out because erase destroys the entry's string. A delayed
            // "after" is refused, so delays do not chain.
            const std::string command = m_pending[i].command;
            m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
            std::string_view verb;
            std::string_view rest;
            long long number = 0;
            if (!Split(command, verb, number, rest) || !rest.empty() || verb == "after" ||
                !Run(verb, number)) {
                diag::Write(diag::Level::Warning, kLogComponent,
                            "skipped delayed command '" + command + "'");
            }
        } else {
            ++i;
        }
    }
}
