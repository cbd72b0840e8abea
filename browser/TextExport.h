#pragma once

#include "browser/ListSource.h"

#include <filesystem>

// UTF-16LE text export: FF FE, cells joined by ",", CRLF line ends; header
// titles in double quotes. Cells are cut to 49 characters, titles to 127.
bool WriteListText(const std::filesystem::path& path, const ListSource& list, bool withHeader);
// The parameter list (no header), then the data list with its header, in a
// new file at path.
bool ExportText(const std::filesystem::path& path, const ListSource& params,
                const ListSource& data);
