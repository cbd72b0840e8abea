#pragma once

#include "model/Texts.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// Sets TZ (and the edition) for one test and puts both back afterwards, so
// time texts compare the same on every machine.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* tz)
    {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
        }
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_old) {
            ::setenv("TZ", m_old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};

class ScopedEdition
{
public:
    explicit ScopedEdition(Edition e) : m_old(CurrentEdition()) { SetEdition(e); }
    ~ScopedEdition() { SetEdition(m_old); }
    ScopedEdition(const ScopedEdition&) = delete;
    ScopedEdition& operator=(const ScopedEdition&) = delete;

private:
    Edition m_old;
};
