#pragma once

#include "display/ListSource.h"
#include "model/AtomicFile.h"

#include <filesystem>

// UTF-16LE text export: FF FE, cells joined by ",", CRLF line ends; header
// titles in double quotes. Cells are cut to 49 characters, titles to 127.
// Appends the list to `file`; false when a write failed.
bool WriteListText(AtomicFile& file, const ListSource& list, bool withHeader);
// The byte-order mark, the parameter list (no header), then the data list
// with its header, replacing the file at path as a whole or not at all.
WriteResult ExportText(const std::filesystem::path& path, const ListSource& params,
                       const ListSource& data);
