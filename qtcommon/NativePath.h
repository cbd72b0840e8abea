#pragma once

// File names between the system and the widgets, without losing a byte.
//
// Linux file names are bytes; Qt's own conversion (QFile::decodeName, QUrl,
// QCoreApplication::arguments) turns bytes that are not UTF-8 into U+FFFD, so
// such a file could be listed but never opened again. Here each such byte
// travels inside the QString as a lone low surrogate U+DC80..U+DCFF, which no
// UTF-8 name can produce, so bytes -> QString -> bytes is exact. Qt must not
// be handed these strings for file access (QFile, QFileInfo::exists): convert
// with NativeFromPath first. Pure functions; any thread may call them.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <filesystem>
#include <string>
#include <string_view>

class QMimeData;

// Decodes a file name's bytes; each byte that does not start a valid UTF-8
// sequence becomes U+DC00 + byte.
QString PathFromNative(std::string_view bytes);
QString PathFromFs(const std::filesystem::path& path);

// The bytes of a path built by PathFromNative (or typed, all UTF-8).
std::string NativeFromPath(const QString& path);
std::filesystem::path FsPathFromPath(const QString& path);

// The path as text for people: undecodable bytes shown as U+FFFD.
QString DisplayPath(const QString& path);

// Whether the path holds bytes that are not UTF-8.
bool HasRawBytes(const QString& path);

// The program's arguments from main()'s argv, decoded as above; call after
// QApplication has taken its own options out of argv.
QStringList ArgumentsFromArgv(int argc, const char* const* argv);

// The local files of a drop, read from the raw "text/uri-list" so that
// percent-encoded bytes that are not UTF-8 survive; falls back to the parsed
// URLs when the source gave no list.
QStringList DroppedLocalFiles(const QMimeData& data);

// Maps an absolute name that came through a lossy Qt layer (the file dialog)
// back to the file: when the path does not exist and some of its components
// hold U+FFFD, each is matched against its folder's entries as Qt showed
// them. Returns the path unchanged when it exists, is relative, holds nothing
// lossy, or when no single entry matches. Reads folders; call off hot paths.
QString ResolveLossyPath(const QString& path);

// QSettings keeps a QString with lone surrogates as '?'; a path with raw
// bytes is stored as its bytes instead, and an all-UTF-8 path as text, as
// settings files always held it.
QVariant PathSettingValue(const QString& path);
QString PathFromSettingValue(const QVariant& value);
