#pragma once

#include "catalogue/CatalogueTypes.h"

#include <QVariant>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// File names between the file system and the catalogue's tables. Names are
// the system's bytes; they need not be UTF-8. Pure functions apart from the
// folder walk, which only reads; any thread may call them.

// Absolute and without "." or "..", but links are not resolved: a record
// reached through a link keeps the name the user gave it.
std::string NormalizedPath(const std::filesystem::path& path);

// Whether `path` lies below `folder` (both normalized).
bool IsUnderFolder(const std::string& path, const std::string& folder);

// A path as the TEXT its column holds, and back. Both engines keep only valid
// UTF-8, so a name that is not is kept as "%" followed by the name with every
// byte above 0x7F and every "%" written as "%XX"; no absolute path starts
// with "%", and a UTF-8 name is kept as it is. PathOfColumn(PathColumn(p)) == p.
QVariant PathColumn(const std::string& path);
std::string PathOfColumn(const QVariant& value);

// Adds the record candidates below `folder` (recursively, links to folders
// not followed) to `out`; a folder that cannot be read is added to
// `unreadable` with the system's reason and the walk goes on beside it.
void CollectCandidates(const std::string& folder, std::set<std::string>& out,
                       std::vector<UnreadableFolder>& unreadable);
