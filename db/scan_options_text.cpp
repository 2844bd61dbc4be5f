/*
 * Writes exclusion patterns as a JSON array and reads them back out of a scan's options text.
 * Escaping works on bytes, not characters, so a pattern that is not valid UTF-8 comes back
 * unchanged. The reader undoes the escapes the writer makes and is no general JSON parser: an
 * element that is not a string, or a string without its end, empties the whole result.
 */
#include "db/scan_options_text.h"

#include <cstdio>

std::string json_string(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        // Unsigned, or a byte such as 0xc3 would be negative where char is signed and print as
        // ffffffc3.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + '"';
}

std::string exclusion_json(const std::vector<std::string>& patterns) {
    std::string json = "[";
    for (size_t i = 0; i < patterns.size(); ++i) {
        json += i == 0 ? "" : ",";
        json += json_string(patterns[i]);
    }
    return json + "]";
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::vector<std::string> exclusion_of_options(std::string_view json) {
    const std::string_view key = "\"exclude\":[";
    // json_string puts a backslash before a quote within text, so the key cannot match inside a
    // string it wrote.
    const size_t at = json.find(key);
    if (at == std::string_view::npos) {
        return {};
    }
    std::vector<std::string> patterns;
    size_t i = at + key.size();
    while (i < json.size() && json[i] != ']') {
        if (json[i] == ',') {
            ++i;
            continue;
        }
        if (json[i] != '"') {
            return {};
        }
        std::string pattern;
        for (++i; i < json.size() && json[i] != '"'; ++i) {
            if (json[i] != '\\') {
                pattern += json[i];
                continue;
            }
            if (++i >= json.size()) {
                return {};
            }
            if (json[i] == 'u' && i + 4 < json.size()) {
                int value = 0;
                for (size_t k = 1; k <= 4; ++k) {
                    const int digit = hex_value(json[i + k]);
                    if (digit < 0) {
                        return {};
                    }
                    value = value * 16 + digit;
                }
                pattern += static_cast<char>(value & 0xff);
                i += 4;
            } else {
                pattern += json[i];
            }
        }
        if (i >= json.size()) {
            return {};
        }
        ++i; // the closing quote
        patterns.push_back(std::move(pattern));
    }
    return patterns;
}
