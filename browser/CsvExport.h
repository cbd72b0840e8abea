#pragma once

#include "display/ListSource.h"
#include "model/AtomicFile.h"

#include <filesystem>
#include <string>

// RFC 4180 CSV in UTF-8 with a byte-order mark: the parameter rows, a "Time
// Zone" row naming the zone of the times (when `timeZone` is not empty), then
// the data list's header and rows. Fields holding a comma, quote or line break
// are quoted, quotes doubled; lines end in CRLF. Replaces the file at path as
// a whole or not at all.
WriteResult ExportCsv(const std::filesystem::path& path, const ListSource& params,
                      const ListSource& data, const std::string& timeZone = {});
