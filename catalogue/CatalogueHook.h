#pragma once

#include "catalogue/Catalogue.h"

#include <filesystem>
#include <string>

// The one call with which the programs put a record they downloaded, saved or
// opened into the catalogue. It opens the catalogue `setting` names (empty:
// the default), indexes the file and closes it again. It never fails the
// caller's work: the reason a catalogue could not take the file is written to
// the diagnostics log and returned (empty when it was indexed). Any thread
// may call it; it opens a connection of its own.
std::string CatalogueRecordFile(const std::filesystem::path& path,
                                Catalogue::Origin origin = Catalogue::Origin::Found,
                                const std::string& setting = {});

// The stable key of a display channel in exports ("temp", "humi", ...).
std::string ChannelKey(int channel);
