#include "browser/TextExport.h"

#include "model/TextFormat.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kCellChars = 49;
constexpr std::size_t kTitleChars = 127;

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Appends text as UTF-16LE, cut to `limit` code units without leaving half a
// surrogate pair behind.
void AppendUtf16(std::string& out, const std::string& text, std::size_t limit)
{
    std::u16string wide = Utf8ToUtf16(text);
    if (wide.size() > limit) {
        wide.resize(limit);
        if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF) {
            wide.pop_back();
        }
    }
    for (const char16_t unit : wide) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
}

void AppendAscii(std::string& out, const char* text)
{
    for (; *text != '\0'; ++text) {
        out += *text;
        out += '\0';
    }
}

File OpenForAppend(const std::filesystem::path& path)
{
    // An existing file is extended; otherwise a new one starts with the mark.
    if (File existing{std::fopen(path.c_str(), "r+b")}) {
        if (std::fseek(existing.get(), 0, SEEK_END) == 0) {
            return existing;
        }
    }
    File created{std::fopen(path.c_str(), "wb")};
    if (created && std::fwrite("\xFF\xFE", 1, 2, created.get()) != 2) {
        return nullptr;
    }
    return created;
}

} // namespace

bool WriteListText(const std::filesystem::path& path, const ListSource& list, bool withHeader)
{
    File file = OpenForAppend(path);
    if (!file) {
        return false;
    }
    const int columns = list.ColumnCount();
    std::string buffer;
    auto flush = [&]() {
        const bool ok = std::fwrite(buffer.data(), 1, buffer.size(), file.get()) == buffer.size();
        buffer.clear();
        return ok;
    };
    if (withHeader) {
        for (int c = 0; c < columns; ++c) {
            AppendAscii(buffer, "\"");
            AppendUtf16(buffer, list.Title(c), kTitleChars);
            AppendAscii(buffer, c + 1 < columns ? "\"," : "\"\r\n");
        }
    }
    const int rows = list.RowCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            AppendUtf16(buffer, list.Cell(r, c), kCellChars);
            AppendAscii(buffer, c + 1 < columns ? "," : "\r\n");
        }
        if (buffer.size() > (1u << 16) && !flush()) {
            return false;
        }
    }
    const bool written = flush();
    return std::fclose(file.release()) == 0 && written;
}

bool ExportText(const std::filesystem::path& path, const ListSource& params, const ListSource& data)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    // A file that could not be removed is emptied and marked afresh, so the
    // export never ends up appended to an older one.
    if (std::filesystem::exists(path, ignored)) {
        File truncated{std::fopen(path.c_str(), "wb")};
        if (!truncated || std::fwrite("\xFF\xFE", 1, 2, truncated.get()) != 2 ||
            std::fclose(truncated.release()) != 0) {
            return false;
        }
    }
    if (!WriteListText(path, params, false)) {
        return false;
    }
    return WriteListText(path, data, true);
}
