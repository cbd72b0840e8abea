/*
 * Builds JSON text in one growing string by appending tokens in the order they are called. Before
 * each value, key or opening bracket, Separate adds ", " unless m_first says a container or a key
 * has just begun. Matching brackets and placing keys inside objects are left to the caller's order
 * of calls; nothing checks them.
 */
#pragma once

#include "model/TextFormat.h"
#include "model/TimeText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A small writer for the shapes the verbs emit: it tracks only whether a comma is
// due before the next member or element.
class JsonWriter
{
public:
    void Open(char bracket)
    {
        Separate();
        m_out += bracket;
        m_first = true;
    }
    void Close(char bracket)
    {
        m_out += bracket;
        // A closed container is itself an element, so the next sibling needs a comma.
        m_first = false;
    }
    void Key(std::string_view key)
    {
        Separate();
        String(key);
        m_out += ": ";
        // The value's own Separate sees m_first and then clears it again for the next member.
        m_first = true; // the value follows without a comma
    }
    void Value(std::string_view text)
    {
        Separate();
        String(text);
    }
    void Value(std::int64_t n)
    {
        Separate();
        m_out += std::to_string(n);
    }
    void Value(double x)
    {
        Separate();
        // JSON has no NaN or infinity, so any non-finite number is written as null.
        if (!std::isfinite(x)) {
            m_out += "null";
            return;
        }
        char buffer[64];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
        const std::string_view text(buffer, static_cast<std::size_t>(r.ptr - buffer));
        m_out += text;
        // Keep a real number recognisable as one: 1.0 rather than 1.
        if (text.find_first_of(".e") == std::string_view::npos) {
            m_out += ".0";
        }
    }
    void Bool(bool value)
    {
        Separate();
        m_out += value ? "true" : "false";
    }
    void Null()
    {
        Separate();
        m_out += "null";
    }
    template <typename T> void Optional(const std::optional<T>& value)
    {
        if (value) {
            Value(*value);
        } else {
            Null();
        }
    }
    void OptionalTime(const std::optional<std::int64_t>& t)
    {
        if (t) {
            Value(IsoLocalTime(*t));
        } else {
            Null();
        }
    }
    const std::string& Text() const { return m_out; }

private:
    void Separate()
    {
        if (!m_first) {
            m_out += ", ";
        }
        m_first = false;
    }
    void String(std::string_view s)
    {
        m_out += '"';
        for (const char c : s) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                m_out += '\\';
                m_out += c;
            } else if (u < 0x20) {
                m_out += FormatPrintf("\\u%04x", u);
            } else {
                m_out += c;
            }
        }
        m_out += '"';
    }

    std::string m_out;
    bool m_first = true;
};
