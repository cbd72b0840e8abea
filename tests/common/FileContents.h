#pragma once

#include "model/TextFormat.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

// The whole file as bytes; empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Standard output of a shell command; the paths in it are the test's own.
inline std::string CommandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[4096];
    std::size_t n = 0;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        out.append(buffer, n);
    }
    return out;
}

// One member of a zip archive (a workbook's sheet XML), read with unzip.
inline std::string ZipMember(const std::filesystem::path& archive, const std::string& member)
{
    return CommandOutput("unzip -p '" + archive.string() + "' '" + member + "'");
}

// A text as the UTF-16 LE bytes the text export writes.
inline std::string Utf16Le(const std::string& utf8)
{
    std::string out;
    for (const char16_t unit : Utf8ToUtf16(utf8)) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}
