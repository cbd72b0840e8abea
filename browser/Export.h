#pragma once

#include "display/RecordTable.h"
#include "model/AtomicFile.h"

#include <filesystem>
#include <string>

// Which writer a chosen export name gets: names ending in ".xlsx" or ".xls"
// (any case) a workbook, ".csv" CSV, every other name the UTF-16 text file.
// A name whose last dot is missing or is its first character gets nothing.
enum class ExportKind
{
    None,
    Workbook,
    Text,
    Csv
};
ExportKind ExportKindOf(std::string_view path);

// Leading and trailing white space of a chosen name does not count.
std::string TrimmedPath(std::string_view path);

// Writes the shown lists in the given format, replacing the file at path as a
// whole or not at all (see AtomicFile); false with the reason when nothing was
// written (kind None counts as NotAFile).
WriteResult ExportLists(const std::filesystem::path& path, ExportKind kind, const RecordTable& data,
                        const ParamTable& params);

// "<folder>/<record file title>.xlsx": the proposal of the first export of a
// record.
std::string DefaultExportPath(const std::string& dataFolder, const std::string& recordPath);
