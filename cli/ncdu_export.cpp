/*
 * Streams a recorded scan as nested JSON arrays in ncdu's export format. The largest files and the
 * names of multiply linked files are loaded first; then the directories are read in pre-order,
 * each opening an array that is closed once a row at its own depth or above arrives. Listed files
 * are subtracted from their directory's own figures, and what remains goes into one summary entry,
 * so nothing is counted twice. The path stack, the open-array count and the cursor into the link
 * names carry over from row to row, so the rows must come in index order.
 */
#include "cli/ncdu_export.h"

#include "cli/scan_export.h"
#include "db/scan_writer.h"
#include "platform/brim_version.h"
#include "platform/io_codes.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

// An inode number is unique only within its device, so both make up the key. The defaulted
// comparison gives std::set its order.
struct FileKey {
    uint64_t device;
    uint64_t inode;
    auto operator<=>(const FileKey&) const = default;
};

std::string joined(const std::string& dir, std::string_view name) {
    return dir + (dir.ends_with('/') ? "" : "/") + std::string(name);
}

int64_t at_least_zero(int64_t value) {
    return std::max<int64_t>(value, 0);
}

} // namespace

bool write_ncdu_export(ScanDatabase& database, const ScanSummary& scan, std::ostream& out,
                       std::string& error) {
    std::vector<LargeFile> largest = largest_files(database, scan.id, error);
    if (!error.empty()) {
        return false;
    }
    std::optional<std::vector<LinkedName>> linked = linked_names(database, scan.id, error);
    if (!error.empty()) {
        return false;
    }
    // A missing list without an error is treated as an empty one; the scan is then exported with
    // no link entries.
    const std::vector<LinkedName> none;
    const std::vector<LinkedName>& names = linked ? *linked : none;
    // The largest files by the native path of their directory.
    std::unordered_map<std::string, std::vector<const LargeFile*>> largest_in;
    for (const LargeFile& file : largest) {
        // "/srv/a" is filed under "/srv" and "/a" under "/", matching the form of paths below. The
        // pointers stay valid because largest is not changed afterwards.
        const size_t slash = file.path.rfind('/');
        if (slash != std::string::npos) {
            largest_in[file.path.substr(0, slash == 0 ? 1 : slash)].push_back(&file);
        }
    }

    out << R"([1,2,{"progname":"brimscan","progver":)" << json_string(brim_version)
        << R"(,"timestamp":)" << scan.finished_ns / 1'000'000'000 << "},";
    std::vector<std::string> paths;
    std::set<FileKey> counted;
    size_t next_name = 0;
    int open = 0;
    ScanRows source(database, scan.id);
    const int code = source.read(0, scan.directories, [&](int64_t k, const ScannedDirectory& d) {
        const auto depth = static_cast<size_t>(d.depth);
        // paths is a stack of the current directory's ancestors: the resize drops deeper
        // leftovers, and the parent's path is still at depth - 1.
        paths.resize(depth + 1);
        paths[depth] = depth == 0 ? scan.root : joined(paths[depth - 1], d.native_name);
        // A directory at depth 2 needs just its two ancestors open. After one at depth 3, four
        // arrays are open, so two are closed here.
        while (open > d.depth) {
            out << ']';
            --open;
        }
        out << (k == 0 ? "\n" : ",\n");
        const std::string name = json_string(depth == 0 ? scan.root : std::string(d.native_name));
        // Written as a plain object that opens no array, so open stays as it is.
        if ((d.flags & directory_flags::mount_point) != 0) {
            out << R"({"name":)" << name << R"(,"excluded":"otherfs"})";
            return true;
        }
        if ((d.flags & directory_flags::excluded) != 0) {
            out << R"({"name":)" << name << R"(,"excluded":"pattern"})";
            return true;
        }
        // What is left of its own figures once its listed files are taken out.
        int64_t rest_apparent = d.own_apparent;
        int64_t rest_disk = d.own_disk;
        int64_t rest_files = d.files;
        int64_t listed = 0;
        std::string entries;
        std::set<std::string> linked_here;
        // Passes over names in directories that returned early above. The single cursor needs
        // names sorted by directory index.
        for (; next_name < names.size() && names[next_name].directory < k; ++next_name) {
        }
        for (; next_name < names.size() && names[next_name].directory == k; ++next_name) {
            const LinkedName& n = names[next_name];
            linked_here.insert(n.name);
            // Only the first name met takes the file out of the rest. With a 500-byte file linked
            // in a and then b, a's rest drops by 500 and b's is untouched, though both list it.
            if (counted.insert(FileKey{n.device, n.inode}).second) {
                rest_apparent -= n.apparent;
                rest_disk -= n.disk;
                --rest_files;
            }
            ++listed;
            entries +=
                ",\n{\"name\":" + json_string(n.name) + ",\"asize\":" + std::to_string(n.apparent) +
                ",\"dsize\":" + std::to_string(n.disk) + ",\"ino\":" + std::to_string(n.inode) +
                ",\"hlnkc\":true,\"nlink\":" + std::to_string(n.links) +
                ",\"mtime\":" + std::to_string(n.mtime) + "}";
        }
        if (const auto found = largest_in.find(paths[depth]); found != largest_in.end()) {
            for (const LargeFile* file : found->second) {
                const std::string base = file->path.substr(file->path.rfind('/') + 1);
                // A large file with several links is in both lists; without this skip it would be
                // written and subtracted twice.
                if (linked_here.count(base) != 0) {
                    continue;
                }
                rest_apparent -= file->apparent;
                rest_disk -= file->disk;
                --rest_files;
                ++listed;
                entries += ",\n{\"name\":" + json_string(base) +
                           ",\"asize\":" + std::to_string(file->apparent) +
                           ",\"dsize\":" + std::to_string(file->disk) +
                           ",\"mtime\":" + std::to_string(file->mtime) + "}";
            }
        }
        rest_apparent = at_least_zero(rest_apparent);
        rest_disk = at_least_zero(rest_disk);
        rest_files = at_least_zero(rest_files);
        // The disk space left over goes to the summary entry when files remain, else to the
        // directory itself: with 20480 bytes of its own and a single listed file of 16384, the
        // directory gets 4096.
        out << R"([{"name":)" << name << R"(,"asize":0,"dsize":)"
            << (rest_files > 0 ? 0 : rest_disk);
        if (depth == 0 && !names.empty()) {
            out << R"(,"dev":)" << names.front().device;
        }
        if ((d.flags & (directory_flags::unreadable | directory_flags::vanished)) != 0) {
            out << R"(,"read_error":true)";
        }
        out << R"(,"mtime":)" << d.newest_mtime << '}' << entries;
        if (rest_files > 0) {
            const std::string count = std::to_string(rest_files);
            // Three files left beside a listed one give "[3 other files]"; a single file with none
            // listed gives "[1 file]".
            const std::string label = "[" + count + (listed > 0 ? " other" : "") +
                                      (rest_files == 1 ? " file]" : " files]");
            out << ",\n{\"name\":" << json_string(label) << ",\"asize\":" << rest_apparent
                << ",\"dsize\":" << rest_disk << ",\"brimscan_files\":" << count << '}';
        }
        // The array stays open for the subdirectories that follow.
        ++open;
        return true;
    });
    if (code != io::ok) {
        // A failure without a text from the source means that the rows ran out before
        // scan.directories was reached.
        error = source.error().empty() ? database.path() + ": scan " + std::to_string(scan.id) +
                                             " holds fewer directories than its row says"
                                       : source.error();
        out.flush();
        return false;
    }
    // Closes the last row's directory and its ancestors, three brackets for depth 2, before the
    // outermost array ends.
    while (open > 0) {
        out << ']';
        --open;
    }
    out << "]\n";
    return true;
}
