/*
 * Keeps dialog resources in one map for the whole program, keyed by upper-cased name so that
 * registering and finding ignore case.
 */
#include "platform/gui/dialog_resource.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {
std::string folded(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

std::map<std::string, DialogResource>& registry() {
    static std::map<std::string, DialogResource> r;
    return r;
}
} // namespace

void register_dialog_resource(DialogResource resource) {
    std::string key = folded(resource.name);
    registry()[key] = std::move(resource);
}

// The pointer leads into the map and stays valid while other names are added; registering the same
// name again overwrites the object it points to.
const DialogResource* find_dialog_resource(std::string_view name) {
    auto it = registry().find(folded(name));
    return it == registry().end() ? nullptr : &it->second;
}
