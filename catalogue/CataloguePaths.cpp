#include "catalogue/CataloguePaths.h"

#include "catalogue/RecordScan.h"

#include <QString>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsUtf8(const std::string& bytes)
{
    // Qt's decoder replaces anything invalid (overlong forms, surrogates,
    // stray bytes), so only valid UTF-8 survives the round trip unchanged.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8() ==
           QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

std::string NormalizedPath(const fs::path& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec).lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) {
        p = p.parent_path();
    }
    return p.string();
}

bool IsUnderFolder(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (folder.back() == '/' || path[folder.size()] == '/');
}

QVariant PathColumn(const std::string& path)
{
    if (IsUtf8(path)) {
        return QString::fromStdString(path);
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "%";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x7F || c == '%') {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        } else {
            text += c;
        }
    }
    return QString::fromStdString(text);
}

std::string PathOfColumn(const QVariant& value)
{
    const std::string text = value.toString().toStdString();
    if (text.empty() || text.front() != '%') {
        return text;
    }
    std::string path;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            path += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            path += text[i];
        }
    }
    return path;
}

void CollectCandidates(const std::string& folder, std::set<std::string>& out,
                       std::vector<UnreadableFolder>& unreadable)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        unreadable.push_back({folder, ec.message()});
        return;
    }
    std::vector<std::string> below;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
            below.push_back(NormalizedPath(it->path()));
        } else if (it->is_regular_file(typeError) && IsRecordCandidate(it->path())) {
            out.insert(NormalizedPath(it->path()));
        }
    }
    if (ec) {
        unreadable.push_back({folder, ec.message()});
    }
    for (const std::string& sub : below) {
        CollectCandidates(sub, out, unreadable);
    }
}
