#pragma once

#include <filesystem>
#include <string_view>

// The diagnostics log: one process-wide sink for lines that say why something
// failed, so a user's "it did not connect" can be answered from a file.
//
// Off by default. The programs switch it on at start with Configure (the
// --verbose option, or QUORVEL_LOG=1 in the environment). While on, each line
// goes to standard error and is appended to the log file; when the file
// cannot be opened, to standard error only. Logging never throws and never
// fails the caller.
//
// Every function may be called from any thread; lines are written whole and
// in the order their writers took the lock.
namespace diag {

enum class Level
{
    Error,
    Warning,
    Info,
};

// Whether lines are written: one relaxed atomic load. Check it before building
// a message, so that a switched-off log costs nothing more.
bool Enabled();
void SetEnabled(bool on);

// On when `verbose` or when QUORVEL_LOG is "1"; then the file becomes
// DefaultLogFile(). Returns whether the log is on.
bool Configure(bool verbose);

// $XDG_STATE_HOME/quorvel/quorvel.log (an absolute XDG_STATE_HOME only),
// else $HOME/.local/state/quorvel/quorvel.log; empty when neither is set.
std::filesystem::path DefaultLogFile();

// The file lines are appended to; its folder is created with the first line
// written. Empty means standard error only. Replaces (and closes) the
// previous file.
void SetLogFile(std::filesystem::path file);
std::filesystem::path LogFile();

// Writes "2024-05-01T12:00:00.123Z ERROR device: message" (UTC) when on and
// nothing when off. Line breaks inside the message become spaces.
void Write(Level level, std::string_view component, std::string_view message);

} // namespace diag
