#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Rewrites the number values of sheet XML (<v>9.300000000000001</v>) as the
// shortest text that reads back as the same double (<v>9.3</v>). The writing
// library prints 16 significant digits, so a value given as 9.3 would be
// stored with a stray last digit, visible to anything reading the file's
// text. Fed in pieces of any size; memory stays at one piece.
class NumberTextFilter
{
public:
    // The output for this piece; a tail that might start a value is held back.
    std::string Feed(std::string_view piece);
    // Whatever was held back.
    std::string Finish();

private:
    std::string m_pending;
};

// Copies a workbook (a zip archive) from `from` to `to`, passing each
// worksheet through NumberTextFilter and every other member unchanged. `to`
// is written in place (truncated, not re-created). False on any read or
// write failure; `to` then holds no usable workbook.
bool CopyWorkbookWithShortestNumbers(const std::filesystem::path& from,
                                     const std::filesystem::path& to);
