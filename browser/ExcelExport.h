#pragma once

#include "display/ListSource.h"
#include "display/RecordTable.h"
#include "model/AtomicFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Office Open XML workbook with the sheets "Data Record" and "Parameters"
// (edition names). Row 1 holds the header texts. The data sheet's number
// columns hold the numbers the list shows, stored with exactly the shown
// decimals and formatted to show them; its time column holds date-time cells
// (the computer's local time, as the list shows it) in the edition's list
// time format. Parameter contents that are plain numbers are numbers, the
// rest text. Rows stream to disk as they are written, so memory stays flat
// for a full record. Replaces the file at path as a whole or not at all.
WriteResult ExportExcel(const std::filesystem::path& path, const RecordTable& data,
                        const ListSource& params);

// The date-time cell value of a wall-clock time given as seconds since
// 1970-01-01 00:00 of that same clock: days since 1899-12-30. Written so that
// a reader which rounds to the second and one which cuts to the second both
// show the second the list shows.
double SpreadsheetSerial(std::int64_t wallClockSeconds);

// A list time format ("%m-%d-%y %H:%M:%S") as a spreadsheet number format
// ("mm-dd-yy hh:mm:ss"); other characters are kept as quoted literals.
std::string ExcelTimeFormat(std::string_view listFormat);
