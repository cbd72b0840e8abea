#pragma once

#include "diag/Log.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// Points the log at a fresh temporary folder and switches it on for one test;
// afterwards the log is off, has no file and the folder is gone. Tests never
// write into the real home.
class ScopedLog
{
public:
    explicit ScopedLog(bool on = true)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("quorvel-log-test-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_folder);
        diag::SetLogFile(File());
        diag::SetEnabled(on);
    }
    ~ScopedLog()
    {
        diag::SetEnabled(false);
        diag::SetLogFile({});
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    ScopedLog(const ScopedLog&) = delete;
    ScopedLog& operator=(const ScopedLog&) = delete;

    // In a folder that does not exist yet: the sink creates it.
    std::filesystem::path File() const { return m_folder / "state" / "quorvel.log"; }
    std::string Text() const
    {
        std::ifstream in(File());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path m_folder;
};
