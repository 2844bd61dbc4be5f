#include "views/common/wrapped_text.h"

#include <algorithm>

namespace {

bool continues_character(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::vector<std::string> wrap_utf8(const DeviceContext& dc, std::string_view text, int width,
                                   int indent) {
    std::vector<std::string> lines;
    bool first = true;
    while (true) {
        const int room = first ? width : width - indent;
        first = false;
        if (dc.get_text_extent_utf8(text).cx <= room) {
            lines.emplace_back(text);
            return lines;
        }
        // The ends of the characters, and the most of them that fit (found by halving, so a
        // long path costs a few measures a line).
        std::vector<size_t> ends;
        for (size_t at = 1; at <= text.size(); ++at) {
            if (at == text.size() || !continues_character(text[at])) {
                ends.push_back(at);
            }
        }
        size_t low = 1; // one character always goes on the line
        size_t high = ends.size();
        while (low < high) {
            const size_t mid = (low + high + 1) / 2;
            if (dc.get_text_extent_utf8(text.substr(0, ends[mid - 1])).cx <= room) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        const std::string_view fitting = text.substr(0, ends[low - 1]);
        size_t line_end = fitting.size();
        size_t next = fitting.size();
        const size_t brk = fitting.find_last_of(" /");
        if (text[fitting.size()] == ' ') {
            next = fitting.size() + 1; // the line ends at a word's end
        } else if (brk != std::string_view::npos && brk > 0) {
            line_end = fitting[brk] == ' ' ? brk : brk + 1;
            next = brk + 1;
        }
        lines.emplace_back(text.substr(0, line_end));
        text.remove_prefix(next);
        if (text.empty()) {
            return lines;
        }
    }
}
