#pragma once

#include "catalogue/Catalogue.h"

#include <filesystem>
#include <string>

// Records taken out of the catalogue to be opened on a computer that lacks
// their file. They go to a folder of this user's cache
// ($XDG_CACHE_HOME/quorvel/records, else ~/.cache/quorvel/records), one file
// per content named after its SHA-256, and are never catalogued themselves:
// they are copies of what the catalogue already holds. Any thread may call
// these with a catalogue of its own.

std::filesystem::path RecordCacheFolder();

// Whether `path` names a file in the cache folder.
bool IsInRecordCache(const std::filesystem::path& path);

// The cached file of the content `sha256`, written from the catalogue's bytes
// (checked against the hash) unless a file there holds them already. Empty,
// with the cause in `error`, when the catalogue does not keep them, its copy
// is damaged, or the cache cannot be written.
std::filesystem::path CacheRecordFromCatalogue(Catalogue& catalogue, const std::string& sha256,
                                               std::string* error);
