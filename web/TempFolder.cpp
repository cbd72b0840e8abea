/*
 * Creates a freshly made, uniquely named folder under the system temp folder with mkdtemp, and
 * deletes it recursively on destruction; on any failure m_path stays empty and Ok() is false.
 */
#include "web/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

TempFolder::TempFolder()
{
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "quorvel-web-XXXXXX").string();
    if (!ec && ::mkdtemp(pattern.data()) != nullptr) {
        m_path = pattern;
    }
}

TempFolder::~TempFolder()
{
    if (!m_path.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
}
