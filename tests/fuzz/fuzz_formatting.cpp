// The column texts: any text of up to 255 characters through every formatting operation, and
// any 32-bit value through the size formats. The first four bytes are the value and the
// width, the rest is the text.
#include "treefile/formatting.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) {
        return 0;
    }
    int32_t value;
    std::memcpy(&value, data, sizeof value);
    const int width = data[4];
    const std::string text(reinterpret_cast<const char*>(data + 5),
                           std::min<size_t>(size - 5, 255));

    std::string t = text;
    insert_commas(t);
    if (t.size() > 255) {
        std::abort();
    }
    t = text;
    pad_left(t, width);
    if (t.size() > 255 || (t.size() < static_cast<size_t>(width) && text.size() < 255)) {
        std::abort();
    }
    t = text;
    pad_size_screen(t, width, value);
    pad_size_print(t, width);
    if (t.size() > 255) {
        std::abort();
    }
    t = text;
    strip_leading_spaces(t);
    if (!text.empty() && t.empty()) {
        std::abort();
    }
    remove_commas(t);
    if (t.find(',') != std::string::npos) {
        std::abort();
    }
    if (format_size_print(value).size() > 255 || format_size_screen(value).size() > 255) {
        std::abort();
    }
    if (attr_suffix(text).empty() || attr_suffix(static_cast<unsigned char>(width)).empty()) {
        std::abort();
    }
    return 0;
}
