/*
 * Looks up an archive resource by reference: first under the exact key, then under the reference's
 * last path element, so "img/a.png" can find "a.png".
 */
#include "app/MhtArchive.h"

std::string MhtLastElement(std::string_view location)
{
    // Either separator counts: "C:\\x\\a.png" and "x/a.png" both give "a.png", and a reference
    // with neither is returned whole.
    const auto cut = location.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? location : location.substr(cut + 1));
}

const MhtResource* MhtArchive::Find(std::string_view reference) const
{
    if (auto it = resources.find(reference); it != resources.end()) {
        return &it->second;
    }
    if (auto it = resources.find(MhtLastElement(reference)); it != resources.end()) {
        return &it->second;
    }
    return nullptr;
}
