/*
 * Carries Linux file-name bytes through QString without loss. PathFromNative decodes valid UTF-8
 * and stores each other byte as U+DC00 plus the byte, and NativeFromPath reverses this exactly.
 * DisplayPath, HasRawBytes and the settings helpers read the same encoding, while
 * ArgumentsFromArgv and DroppedLocalFiles feed raw bytes into it. ResolveLossyPath recovers names
 * that Qt already turned into U+FFFD by matching them against real folder entries.
 */
#include "qtcommon/NativePath.h"

#include "model/TextFormat.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <system_error>

namespace {

// Only U+DC80..U+DCFF come out of this encoding, because a byte below 0x80 always decodes as
// ASCII.
constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kReplacement = 0xFFFD;

// The length of the valid UTF-8 sequence at s[i] and its code point, or 0
// when s[i] does not start one (overlong forms and surrogates included, so
// that their bytes come back as they were).
int ValidSequence(std::string_view s, std::size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int length = 0;
    char32_t least = 0;
    // Lead bytes 0xC0, 0xC1 and 0xF5..0xFF fall through to the else branch and are escaped at
    // once.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1Fu;
        least = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0Fu;
        least = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the string is invalid, so its lead byte is escaped alone
    // and each following byte is tried again on its own.
    if (i + static_cast<std::size_t>(length) > s.size()) {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0u) != 0x80u) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // least rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800, so its three
    // bytes are escaped one by one and come back as written.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool IsEscapedByte(char16_t unit)
{
    // A lone surrogate outside this range, such as U+DC41, is not an escaped byte and is written
    // as U+FFFD by NativeFromPath.
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
}

QString MatchLossyComponent(const QString& folder, const QString& lossy)
{
    std::error_code error;
    const std::filesystem::path dir = FsPathFromPath(folder);
    QString found;
    int matches = 0;
    // increment(error) ends the walk on an error instead of throwing, so an unreadable folder
    // yields no match.
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // What Qt's own widgets showed for this entry, however they decoded it.
        const QString qtShown = QFile::decodeName(QByteArray::fromStdString(name));
        const QString exact = PathFromNative(std::string_view(name));
        // An entry counts if it matches either Qt's decoding or this file's display form.
        if (qtShown == lossy || DisplayPath(exact) == lossy) {
            found = exact;
            ++matches;
        }
    }
    // A match must be unique: zero or several matches return empty, and the caller then keeps the
    // original path.
    return matches == 1 ? found : QString();
}

} // namespace

QString PathFromNative(std::string_view bytes)
{
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp = 0;
        const int length = ValidSequence(bytes, i, cp);
        if (length == 0) {
            // A lone 0xE9 byte becomes U+DCE9.
            out += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        out += QString::fromUcs4(&cp, 1);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

QString PathFromFs(const std::filesystem::path& path)
{
    return PathFromNative(std::string_view(path.native()));
}

std::string NativeFromPath(const QString& path)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(path.size()));
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = path[i].unicode();
        // A valid surrogate pair is checked first, so a low surrogate inside a pair is never read
        // as an escaped byte.
        if (QChar::isHighSurrogate(unit) && i + 1 < n &&
            QChar::isLowSurrogate(path[i + 1].unicode())) {
            AppendUtf8(out, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            ++i;
        } else if (IsEscapedByte(unit)) {
            // U+DCE9 minus 0xDC00 gives back the byte 0xE9.
            out += static_cast<char>(unit - kEscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::filesystem::path FsPathFromPath(const QString& path)
{
    return std::filesystem::path(NativeFromPath(path));
}

QString DisplayPath(const QString& path)
{
    QString out = path;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = out[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < n &&
            QChar::isLowSurrogate(out[i + 1].unicode())) {
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // The replacement is made in place and the length does not change, since each escape
            // is one UTF-16 unit.
            out[i] = QChar(kReplacement);
        }
    }
    return out;
}

bool HasRawBytes(const QString& path)
{
    return std::any_of(path.cbegin(), path.cend(),
                       [](QChar c) { return IsEscapedByte(c.unicode()); });
}

QStringList ArgumentsFromArgv(int argc, const char* const* argv)
{
    QStringList arguments;
    // The loop also stops at the first null argv entry, even if argc is larger.
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) {
        arguments.append(PathFromNative(std::string_view(argv[i])));
    }
    return arguments;
}

QStringList DroppedLocalFiles(const QMimeData& data)
{
    QStringList files;
    // urls() would already have turned non-UTF-8 percent escapes into U+FFFD; the raw list keeps
    // their bytes.
    const QByteArray list = data.data(QStringLiteral("text/uri-list"));
    if (list.isEmpty()) {
        for (const QUrl& url : data.urls()) {
            if (url.isLocalFile()) {
                files.append(url.toLocalFile());
            }
        }
        return files;
    }
    for (QByteArray line : list.split('\n')) {
        line = line.trimmed();
        // Lines starting with '#' are comments in text/uri-list, and schemes other than file: are
        // skipped.
        if (line.isEmpty() || line.startsWith('#') || !line.startsWith("file:")) {
            continue;
        }
        QByteArray rest = line.mid(5);
        if (rest.startsWith("//")) {
            rest = rest.mid(2);
            const qsizetype slash = rest.indexOf('/');
            const QByteArray host = slash < 0 ? rest : rest.left(slash);
            if (slash < 0 || (!host.isEmpty() && host != "localhost")) {
                continue; // another machine's file is not ours to open
            }
            // Cutting at the slash keeps the path's leading '/'.
            rest = rest.mid(slash);
        }
        // Percent decoding is done on bytes before PathFromNative runs, so %E9 becomes byte 0xE9
        // and then U+DCE9.
        files.append(PathFromNative(QByteArray::fromPercentEncoding(rest).toStdString()));
    }
    return files;
}

QString ResolveLossyPath(const QString& path)
{
    // The file dialog hands back absolute paths; nothing else comes through lossy.
    if (!path.startsWith(QLatin1Char('/')) || !path.contains(QChar(kReplacement))) {
        return path;
    }
    std::error_code error;
    // A name that really contains U+FFFD exists as its UTF-8 bytes and is returned unchanged.
    if (std::filesystem::exists(FsPathFromPath(path), error)) {
        return path;
    }
    QString resolved;
    // Components are resolved from left to right, and each matched name becomes the folder
    // searched for the next one.
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString exact = part;
        if (part.contains(QChar(kReplacement))) {
            // The first component is looked up in "/".
            exact = MatchLossyComponent(resolved.isEmpty() ? QStringLiteral("/") : resolved, part);
            if (exact.isEmpty()) {
                return path;
            }
        }
        resolved += QLatin1Char('/') + exact;
    }
    return resolved;
}

QVariant PathSettingValue(const QString& path)
{
    if (HasRawBytes(path)) {
        return QVariant(QByteArray::fromStdString(NativeFromPath(path)));
    }
    return QVariant(path);
}

QString PathFromSettingValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray) {
        return PathFromNative(value.toByteArray().toStdString());
    }
    return value.toString();
}
