#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// A single-file web archive (a MIME multipart/related message): the root
// HTML page and the resources it refers to by Content-Location or Content-ID.
struct MhtResource
{
    std::string mimeType; // "image/png"
    std::string charset;  // for text parts, as declared ("utf-8"), else empty
    std::string data;     // decoded bytes
};

struct MhtArchive
{
    MhtResource root;
    // Keys: every Content-Location as written, its last path element, and
    // "cid:<id>" for a Content-ID.
    std::map<std::string, MhtResource, std::less<>> resources;

    const MhtResource* Find(std::string_view reference) const;
};

// A reference's last path element, the second key a resource is kept under.
std::string MhtLastElement(std::string_view location);

// Parses the archive's bytes; nothing when they hold no HTML page. Needs the
// MIME library: the program calls it through MhtReader.h.
std::optional<MhtArchive> ParseMhtArchive(std::string_view bytes);
