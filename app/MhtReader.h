#pragma once

#include "app/MhtArchive.h"

#include <QString>
#include <optional>
#include <string_view>

// Reads a help archive through the help reader module, loaded on the first
// call: the MIME library it needs (and the dozen libraries that library
// needs) then costs nothing at start-up. GUI thread only.
//
// Errors: nothing, with `cause` set, when the module cannot be loaded (its
// file and the loader's reason) or the bytes hold no HTML page.
std::optional<MhtArchive> ReadMhtArchive(std::string_view bytes, QString* cause);

// Where the module is looked for, first to last: beside the program, in the
// installed library folder (../lib/quorvel from the program's own), and in
// the folder the build put it in.
QStringList MhtReaderLocations();
