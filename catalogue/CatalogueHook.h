#pragma once

#include "catalogue/Catalogue.h"

#include <filesystem>
#include <string>

// What became of a record handed to the catalogue.
struct CatalogueOutcome
{
    bool indexed = false;
    // Not indexed now, but set aside: the next open of that catalogue for
    // writing takes it, with the hash it had here.
    bool queued = false;
    std::string reason;      // why it was not indexed; empty when it was
    std::string queueReason; // why it could not be set aside either
};

// The one call with which the programs put a record they downloaded, saved or
// opened into the catalogue. It opens the catalogue `setting` names (empty:
// the default), indexes the file and closes it again. It never fails the
// caller's work: the reason a catalogue could not take the file is written to
// the diagnostics log and returned. A file the program wrote itself
// (Origin::Saved) that the catalogue could not take is queued for later, so
// the caller should tell the user it is not in the library yet. Any thread
// may call it; it opens a connection of its own.
CatalogueOutcome CatalogueRecordFile(const std::filesystem::path& path,
                                     Catalogue::Origin origin = Catalogue::Origin::Found,
                                     const std::string& setting = {});

// The stable key of a display channel in exports ("temp", "humi", ...).
std::string ChannelKey(int channel);
