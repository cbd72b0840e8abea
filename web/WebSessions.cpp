/*
 * Keeps signed-in sessions in a map from random 64-hex-digit cookie tokens, each holding a second
 * random token for forms. Every Start and Find first drops sessions past their lifetime or idle
 * limit, and all access holds one mutex.
 */
#include "web/WebSessions.h"

#include <sodium.h>

namespace {

std::string RandomHex()
{
    unsigned char bytes[32];
    // 32 random bytes become 64 hex digits plus the terminator that sodium_bin2hex writes.
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

} // namespace

WebSessions::WebSessions(std::chrono::seconds lifetime, std::chrono::seconds idle)
    : m_lifetime(lifetime), m_idle(idle)
{
    // Random bytes come from the system either way; this only readies the library.
    [[maybe_unused]] const int ready = sodium_init();
}

void WebSessions::DropExpired(Clock::time_point now)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        const Entry& e = it->second;
        // Expiry is checked only at each Start and Find: with idle at 30 minutes and the last use
        // at minute 0, the session is dropped by any call from minute 30 on.
        if (now - e.started >= m_lifetime || now - e.lastUse >= m_idle) {
            it = m_sessions.erase(it);
        } else {
            ++it;
        }
    }
}

std::string WebSessions::Start(const std::string& user)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const Clock::time_point now = Now();
    DropExpired(now);
    std::string token = RandomHex();
    m_sessions[token] = Entry{{user, RandomHex()}, now, now};
    return token;
}

std::optional<WebSessions::Session> WebSessions::Find(const std::string& token)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const Clock::time_point now = Now();
    DropExpired(now);
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end()) {
        return std::nullopt;
    }
    // A hit refreshes lastUse, which extends the idle limit but never the lifetime.
    found->second.lastUse = now;
    return found->second.session;
}

void WebSessions::End(const std::string& token)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.erase(token);
}
