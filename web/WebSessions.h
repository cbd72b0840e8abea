#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Signed-in sessions of the web viewer, in memory only: a restart signs
// everyone out. A session ends `idle` after its last use and `lifetime` after
// its start, whichever comes first. Any thread.
class WebSessions
{
public:
    using Clock = std::chrono::steady_clock;

    WebSessions(std::chrono::seconds lifetime, std::chrono::seconds idle);

    struct Session
    {
        std::string user;
        std::string formToken; // must come back with the sign-out form
    };

    // A new session for `user`; its cookie value (64 hex digits, random).
    std::string Start(const std::string& user);
    // The live session of a cookie value, refreshed; nothing when unknown or expired.
    std::optional<Session> Find(const std::string& token);
    void End(const std::string& token);

    // For tests: the clock as it reads now.
    void SetNowForTest(Clock::time_point now) { m_testNow = now; }

private:
    struct Entry
    {
        Session session;
        Clock::time_point started;
        Clock::time_point lastUse;
    };
    Clock::time_point Now() const { return m_testNow ? *m_testNow : Clock::now(); }
    void DropExpired(Clock::time_point now);

    std::chrono::seconds m_lifetime;
    std::chrono::seconds m_idle;
    std::map<std::string, Entry> m_sessions;
    std::optional<Clock::time_point> m_testNow;
    std::mutex m_mutex;
};
