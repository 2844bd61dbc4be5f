/*
 * Turns the directories of a source into an aligned text table, reading them twice: once to find
 * how wide each column must be, once to write the rows. Between the two passes only the name
 * column is narrowed to the caller's fit; the number columns keep the width they need. The caption
 * and the rows are built from the same widths and the same gaps of 3, 6 and 4 spaces, so a change
 * to a gap must be made in the row, in the caption and in the sum that write_tree_listing takes
 * from the line.
 */
#include "cli/tree_listing.h"

#include "cli/terminal_text.h"
#include "platform/cp437.h"
#include "platform/io_codes.h"
#include "treefile/formatting.h"

#include <algorithm>
#include <ostream>

namespace {

// The tree file's listing line holds 63 characters; the printout cuts the suffix there too.
constexpr size_t tree_file_line_length = 63;

// Pads on the left and never cuts: a text wider than its column comes back whole and pushes the
// rest of the row along.
std::string right(std::string text, size_t width) {
    if (text.size() < width) {
        text.insert(0, width - text.size(), ' ');
    }
    return text;
}

std::string cumulative_column(const Directory& directory, Measure measure, SizeUnits units) {
    const int64_t cumulative = directory.cumulative(measure);
    return cumulative == 0 ? std::string() : size_text(cumulative, units);
}

std::string subdirs_column(const Directory& directory) {
    return directory.subtree_count > 1 ? std::to_string(directory.subtree_count) : std::string();
}

// A blank subtree count would otherwise leave its padding at the end of the row. A text of spaces
// alone becomes empty.
void drop_trailing_spaces(std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? 0 : end + 1);
}

void widen(size_t& width, size_t needed) {
    width = std::max(width, needed);
}

} // namespace

std::string tree_listing_name(const Directory& directory) {
    if (directory.encoding == NameEncoding::cp437) {
        // The cut is made while the name is still in code page 437, where a byte is a character;
        // after the conversion to UTF-8 the same cut could split one.
        std::string name = std::string(directory.tree_line) + attr_suffix(directory.attr);
        if (name.size() > tree_file_line_length) {
            name.resize(tree_file_line_length);
        }
        return terminal_safe_utf8_from_cp437(name);
    }
    // A negative prefix counts as none. The second substr needs the min as well, because a start
    // beyond the end of the string throws.
    const auto prefix = static_cast<size_t>(std::max(directory.tree_prefix, 0));
    const std::string_view line = directory.tree_line;
    return utf8_from_cp437(line.substr(0, prefix)) +
           terminal_safe(std::string(line.substr(std::min(prefix, line.size())))) +
           terminal_safe(attr_suffix(directory.attr));
}

std::string fitted_listing_name(const Directory& directory, size_t room) {
    std::string name = tree_listing_name(directory);
    if (display_width(name) <= room) {
        return name;
    }
    // The glyphs of the tree lines take one column each, and two a level.
    constexpr size_t name_room = 10;
    const std::string_view line = directory.tree_line;
    const size_t prefix =
        std::min(line.size(), static_cast<size_t>(std::max(directory.encoding == NameEncoding::cp437
                                                               ? tree_prefix_length(line)
                                                               : directory.tree_prefix,
                                                           0)));
    // Example: with room 17 and a prefix of 12, (17 - 10) / 2 * 2 keeps 6 columns of tree lines,
    // which leaves 11 for the name. With room 10 or less no tree lines are kept.
    const size_t kept = room > name_room ? std::min(prefix, (room - name_room) / 2 * 2) : 0;
    // The glyphs as tree_listing_name writes them, one character each.
    const auto glyphs = [&](size_t count) {
        const std::string_view part = line.substr(0, count);
        return directory.encoding == NameEncoding::cp437 ? terminal_safe_utf8_from_cp437(part)
                                                         : utf8_from_cp437(part);
    };
    // The whole prefix is skipped in bytes of UTF-8, not in columns, since a glyph may take
    // several bytes. The min keeps substr within a name that was cut inside its tree lines.
    const size_t glyph_bytes = std::min(glyphs(prefix).size(), name.size());
    const std::string lines = glyphs(kept);
    return lines + clipped_to_width(std::string_view(name).substr(glyph_bytes), room - kept);
}

std::string tree_listing_row(const Directory& directory, Measure measure,
                             const ListingWidths& widths, SizeUnits units) {
    // One column is held back for the gap, so a fitted name never touches the own size.
    const std::string name =
        fitted_listing_name(directory, widths.name > 1 ? widths.name - 1 : widths.name);
    const size_t shown = display_width(name);
    std::string row = name + std::string(widths.name > shown ? widths.name - shown : 1, ' ');
    row += right(size_text(directory.own(measure), units), widths.own);
    row += "   " + right(cumulative_column(directory, measure, units), widths.cumulative);
    row += "      " + right(std::to_string(directory.file_count), widths.files);
    row += "    " + right(subdirs_column(directory), widths.subdirs);
    drop_trailing_spaces(row);
    return row;
}

std::string tree_listing_caption(const ListingWidths& widths) {
    // Each caption ends where it always has in the printout's widths, moved along by however
    // much the columns before it and its own have widened.
    const size_t own_end = widths.name + widths.own;
    const size_t cumulative_end = own_end + 3 + widths.cumulative;
    const size_t files_end = cumulative_end + 6 + widths.files;
    const size_t subdirs_end = files_end + 4 + widths.subdirs;
    std::string caption(subdirs_end, ' ');
    auto put = [&](size_t at, std::string_view text) { caption.replace(at, text.size(), text); };
    put(0, "Directory");
    put(own_end - 7, "Size");
    put(cumulative_end - 10, "Cum. Size");
    put(files_end - 6, "Files");
    put(subdirs_end - 7, "Subdirs");
    drop_trailing_spaces(caption);
    return caption;
}

int write_tree_listing(DirectorySource& source, Measure measure, std::ostream& out,
                       const ListingFit& fit, SizeUnits units) {
    const int64_t count = source.count();
    if (count < 0) {
        return io::not_open;
    }
    ListingWidths widths;
    int code = source.read(0, count, [&](int64_t, const Directory& directory) {
        // The widths start at their defaults and only grow here. Names are measured whole, with
        // one column more for the gap.
        widen(widths.name, display_width(tree_listing_name(directory)) + 1);
        widen(widths.own, size_text(directory.own(measure), units).size());
        widen(widths.cumulative, cumulative_column(directory, measure, units).size());
        widen(widths.files, std::to_string(directory.file_count).size());
        widen(widths.subdirs, subdirs_column(directory).size());
        return true;
    });
    if (code != io::ok) {
        return code;
    }
    // The number columns keep their widths; the name column gives what the line needs.
    const size_t numbers =
        widths.own + 3 + widths.cumulative + 6 + widths.files + 4 + widths.subdirs;
    // With the default number columns, numbers is 48, so a line of 80 leaves 32 for the name. A
    // line of 60 would leave 12, which is raised to 18, and the rows then run past the line. The
    // comparison with numbers keeps the unsigned subtraction from wrapping.
    if (fit.line > 0) {
        widths.name = std::min(widths.name, std::max(ListingWidths{}.name,
                                                     fit.line > numbers ? fit.line - numbers : 0));
    }
    if (fit.name > 0) {
        widths.name = std::min(widths.name, std::max(ListingWidths{}.name, fit.name));
    }
    out << tree_listing_caption(widths) << '\n';
    code = source.read(0, count, [&](int64_t, const Directory& directory) {
        out << tree_listing_row(directory, measure, widths, units) << '\n';
        return true;
    });
    // Pushes the buffered rows out now, so that a failed write shows before the caller saves
    // errno.
    out.flush();
    return code;
}
