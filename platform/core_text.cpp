/*
 * Looks up interface text through one replaceable, process-wide function and puts arguments into
 * numbered places.
 */
#include "platform/core_text.h"

#include <utility>
#include <vector>

namespace {

std::function<std::string(const char*, const char*)>& translation() {
    // Built at the first call, so code running during static initialization can use it too.
    static std::function<std::string(const char*, const char*)> translate;
    return translate;
}

} // namespace

std::string core_text(const char* context, const char* utf8_text) {
    return translation() ? translation()(context, utf8_text) : std::string(utf8_text);
}

// An empty function brings back the untranslated text.
void set_core_text_translation(
    std::function<std::string(const char* context, const char* utf8_text)> translate) {
    translation() = std::move(translate);
}

std::string filled_in(std::string_view text, std::initializer_list<std::string_view> arguments) {
    const std::vector<std::string_view> args(arguments);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // With two arguments, "%3" stays as written; "%12" gives the first argument, then "2".
        // Inserted text is not scanned again.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
            static_cast<size_t>(text[i + 1] - '1') < args.size()) {
            out += args[static_cast<size_t>(text[i + 1] - '1')];
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}
