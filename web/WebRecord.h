#pragma once

#include "catalogue/Catalogue.h"
#include "web/TempFolder.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Finding and reading catalogued records for the web viewer. Caller's
// thread owns the catalogue (its rule).

// True for 64 lower-case hexadecimal digits: the only form of a record's
// name in a link.
bool IsSha256Text(std::string_view text);

// The catalogued record with this content and all its paths; nothing when the
// catalogue has none (or cannot be read: `error` then says why). Read-only,
// parameterised.
std::optional<CatalogueEntry> FindEntry(Catalogue& catalogue, const std::string& sha256,
                                        std::string* error);

// The paths catalogued for this content, sorted; empty for none (or when the
// catalogue cannot be read: `error` then says why). One indexed query.
std::vector<std::string> CataloguedPaths(Catalogue& catalogue, const std::string& sha256,
                                         std::string* error);

// One record's bytes as the web viewer serves them.
struct WebRecordFile
{
    std::string bytes; // the record file's content
    // A file holding exactly `bytes`, for the readers that take a path: the
    // catalogued file, or a private copy that lives as long as this object.
    std::string path;
    // The catalogued file it came from; empty when the catalogue's own copy
    // of the bytes was used because no catalogued file is present.
    std::string catalogued;
    std::string name;           // the file's name, no folder, for downloads and headers
    std::string error;          // why nothing could be read; empty when read
    bool fromCatalogue = false; // `bytes` are the library's own copy, checked against the hash
    std::shared_ptr<const TempFolder> copy;
    bool Ok() const { return error.empty(); }
};

// The one place the web viewer reads a record: the bytes the library keeps
// for the content (checked against its hash) when it keeps them, else the
// first catalogued path that is present, read whole (a record file is at most
// 128 KiB).
WebRecordFile LoadRecordForWeb(Catalogue& catalogue, const CatalogueEntry& entry);
