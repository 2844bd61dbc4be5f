/*
 * Streams one recorded scan as CSV or JSON, a row per directory, without holding the whole scan in
 * memory. The export writes a heading first, then takes the rows in stored order and rebuilds each
 * full path from its parent's, kept in a list by depth; this works only because a parent comes
 * before its children. The row writers turn a directory and its path into text, with the quoting
 * helpers guarding the names. When reading fails, the output is left visibly unfinished and the
 * caller gets false with a reason.
 */
#include "cli/scan_export.h"

#include "cli/database_scan.h"
#include "db/scan_writer.h"
#include "db/shown_name.h"
#include "platform/io_codes.h"

#include <cstdio>
#include <vector>

// Returns the text unchanged unless it holds a comma, a quote or a line break. Otherwise the whole
// is quoted and each quote inside is doubled: a"b,c comes out as "a""b,c".
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char ch : text) {
        quoted += ch;
        if (ch == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

std::string json_string(const std::string& text) {
    std::string quoted = "\"";
    for (const char ch : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, pass the
        // test below 0x20 and break UTF-8 names apart. With it they are copied as they are, so the
        // text has to be UTF-8 already.
        const auto code = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            quoted += '\\';
            quoted += ch;
        } else if (code < 0x20 || code == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", code);
            quoted += escape;
        } else {
            quoted += ch;
        }
    }
    return quoted + '"';
}

namespace {

const char* json_bool(bool value) {
    return value ? "true" : "false";
}

// The fields follow the heading line in write_scan_export, column by column; a change to one needs
// the same change in the other. The flags print as 0 or 1, and attr is cast so that it prints as a
// number and not as a character.
void write_csv_row(std::ostream& out, const ScannedDirectory& d, const std::string& path) {
    out << d.index << ',' << d.parent << ',' << d.depth << ',' << csv_field(path) << ','
        << static_cast<int>(d.attr) << ',' << d.own_apparent << ',' << d.own_disk << ',' << d.files
        << ',' << d.subdirs << ',' << d.cum_apparent << ',' << d.cum_disk << ',' << d.cum_dirs
        << ',' << d.newest_mtime << ',' << ((d.flags & directory_flags::unreadable) != 0) << ','
        << ((d.flags & directory_flags::vanished) != 0) << ','
        << ((d.flags & directory_flags::mount_point) != 0) << ','
        << ((d.flags & directory_flags::excluded) != 0) << '\n';
}

std::string hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const char ch : bytes) {
        const auto code = static_cast<unsigned char>(ch);
        // The cast above keeps both halves between 0 and 15, within the digits: 0xE9 gives e, then
        // 9.
        text += digits[code >> 4];
        text += digits[code & 0xF];
    }
    return text;
}

// native is the path's exact bytes: given in hexadecimal as well when the shown path is not
// them (a name that is not UTF-8).
void write_json_row(std::ostream& out, const ScannedDirectory& d, const std::string& path,
                    const std::string& native) {
    out << R"({"index":)" << d.index << R"(,"parent":)" << d.parent << R"(,"depth":)" << d.depth
        << R"(,"path":)" << json_string(path);
    // Present only when the two differ, so a reader can take a missing field to mean that path is
    // exact. A path /caf followed by the byte E9 gives 2f636166e9.
    if (native != path) {
        out << R"(,"native_path_hex":")" << hex(native) << '"';
    }
    out << R"(,"attr":)" << static_cast<int>(d.attr) << R"(,"own_apparent":)" << d.own_apparent
        << R"(,"own_disk":)" << d.own_disk << R"(,"files":)" << d.files << R"(,"subdirs":)"
        << d.subdirs << R"(,"cum_apparent":)" << d.cum_apparent << R"(,"cum_disk":)" << d.cum_disk
        << R"(,"cum_dirs":)" << d.cum_dirs << R"(,"newest_mtime":)" << d.newest_mtime
        << R"(,"unreadable":)" << json_bool((d.flags & directory_flags::unreadable) != 0)
        << R"(,"vanished":)" << json_bool((d.flags & directory_flags::vanished) != 0)
        << R"(,"mount_point":)" << json_bool((d.flags & directory_flags::mount_point) != 0)
        << R"(,"excluded":)" << json_bool((d.flags & directory_flags::excluded) != 0) << '}';
}

} // namespace

bool write_scan_export(ScanDatabase& database, const ScanSummary& scan, ExportFormat format,
                       std::ostream& out, std::string& error) {
    const std::string root = shown_name(scan.root);
    if (format == ExportFormat::csv) {
        out << "index,parent,depth,path,attr,own_apparent,own_disk,files,subdirs,cum_apparent,"
               "cum_disk,cum_dirs,newest_mtime,unreadable,vanished,mount_point,excluded\n";
    } else {
        // The scan's options go in without quotes, so they have to be JSON text already; the other
        // texts pass through json_string. The array opened at the end is closed only after the
        // last row.
        out << R"({"format_version":)" << export_json_format_version << R"(,"scan":{"id":)"
            << scan.id << R"(,"drive":)" << json_string(std::string(1, scan.drive)) << R"(,"root":)"
            << json_string(root) << R"(,"started":)" << json_string(utc_time_text(scan.started_ns))
            << R"(,"finished":)" << json_string(utc_time_text(scan.finished_ns)) << R"(,"options":)"
            << scan.options << R"(,"directories":)" << scan.directories << R"(,"files":)"
            << scan.files << R"(,"apparent_bytes":)" << scan.apparent_bytes << R"(,"disk_bytes":)"
            << scan.disk_bytes << "},\n\"directories\":[";
    }
    // The path of each directory on the way down to the one being written, by depth, as shown
    // and as the file system gave it.
    std::vector<std::string> paths;
    std::vector<std::string> natives;
    ScanRows source(database, scan.id);
    const int code = source.read(0, scan.directories, [&](int64_t k, const ScannedDirectory& d) {
        const auto depth = static_cast<size_t>(d.depth);
        // Cuts off what a deeper branch left behind: after a row at depth 3, a row at depth 1
        // keeps the root's entry and its own. Sizing comes before the references to the parent are
        // taken below, as a later resize could leave them dangling.
        paths.resize(depth + 1);
        natives.resize(depth + 1);
        if (depth == 0) {
            paths[0] = root;
            natives[0] = scan.root;
        } else {
            const std::string& parent = paths[depth - 1];
            // A root of "/" already ends in a slash, so its child is "/usr" and not "//usr"; any
            // other parent gets one added.
            paths[depth] = parent + (parent.ends_with('/') ? "" : "/") + std::string(d.name);
            const std::string& native_parent = natives[depth - 1];
            natives[depth] = native_parent + (native_parent.ends_with('/') ? "" : "/") +
                             std::string(d.native_name);
        }
        if (format == ExportFormat::csv) {
            write_csv_row(out, d, paths[depth]);
        } else {
            // The separator goes before each row but the first, so no comma is left after the last
            // one, which JSON forbids.
            out << (k == 0 ? "\n" : ",\n");
            write_json_row(out, d, paths[depth], natives[depth]);
        }
        return true;
    });
    if (code != io::ok) {
        // An empty error from the source means that the rows ran out before the count in the
        // scan's own record was reached, so the message is made here.
        error = source.error().empty() ? database.path() + ": scan " + std::to_string(scan.id) +
                                             " holds fewer directories than its row says"
                                       : source.error();
        // What was written must not read as a whole document: JSON stays unclosed, and CSV
        // ends in a quoted field that never closes.
        if (format == ExportFormat::csv) {
            out << "\"the export stopped here: the scan could not be read";
        }
        out.flush();
        return false;
    }
    if (format == ExportFormat::json) {
        out << "\n]}\n";
    }
    return true;
}
