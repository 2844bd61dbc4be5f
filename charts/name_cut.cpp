/*
 * Measures and cuts names by character, not byte; both rest on one test for the bytes that begin a
 * character.
 */
#include "charts/name_cut.h"

namespace {

bool starts_character(unsigned char byte, NameEncoding encoding) {
    return encoding == NameEncoding::cp437 || (byte & 0xC0) != 0x80;
}

// Bytes of the first `characters` characters of the name.
size_t prefix_bytes(std::string_view name, size_t characters, NameEncoding encoding) {
    size_t seen = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (starts_character(static_cast<unsigned char>(name[i]), encoding)) {
            // Stops where the next character starts, so the continuation bytes of the last one
            // kept are included.
            if (seen == characters) {
                return i;
            }
            ++seen;
        }
    }
    return name.size();
}

} // namespace

size_t name_length(std::string_view name, NameEncoding encoding) {
    size_t length = 0;
    for (char c : name) {
        length += starts_character(static_cast<unsigned char>(c), encoding) ? 1 : 0;
    }
    return length;
}

std::string cut_name(std::string_view name, size_t capacity, NameEncoding encoding,
                     bool marks_cut) {
    if (name_length(name, encoding) <= capacity) {
        return std::string(name);
    }
    // Below 3 the dots do not fit, and capacity - 3 would wrap around, being unsigned.
    if (!marks_cut || capacity < 3) {
        return std::string(name.substr(0, prefix_bytes(name, capacity, encoding)));
    }
    return std::string(name.substr(0, prefix_bytes(name, capacity - 3, encoding))) + "...";
}
