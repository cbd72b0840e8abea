// The help reader module: the archive parser and the MIME library behind it,
// loaded by the program only when the help is first shown.
#include "app/MhtArchive.h"

#include <cstddef>

extern "C" __attribute__((visibility("default"))) bool
QuorvelReadMhtArchive(const char* data, std::size_t size, MhtArchive* out)
{
    std::optional<MhtArchive> archive = ParseMhtArchive(std::string_view(data, size));
    if (!archive) {
        return false;
    }
    *out = std::move(*archive);
    return true;
}
