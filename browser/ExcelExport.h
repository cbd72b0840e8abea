#pragma once

#include "browser/DisplayChannels.h"
#include "browser/ListSource.h"
#include "model/AtomicFile.h"

#include <filesystem>
#include <vector>

// Office Open XML workbook with the sheets "Data Record" and "Parameters"
// (edition names). Row 1 holds the header texts; the data sheet's number
// columns hold numbers with the decimals the list shows, its time column and
// every parameter cell hold text. Rows stream to disk as they are written, so
// memory stays flat for a full record. Replaces the file at path as a whole
// or not at all.
WriteResult ExportExcel(const std::filesystem::path& path, const ListSource& data,
                        const std::vector<ColumnType>& dataTypes, const ListSource& params);
