/*
 * Gives a scan test a disposable drive C and turns what the scan wrote back into bytes and
 * records. The constructor points process-wide state (environment variables, drive map, scan
 * options, failure exit code) at a fresh directory, and the destructor clears the variables and
 * resets the options and the exit code, so two fixtures must not live at once. Tests fill the
 * drive, scan it and read the tree file, while record_bytes and line build the expected contents
 * by hand.
 */
#include "scan_fixture.h"

#include "platform/brim_dir.h"
#include "platform/drives.h"
#include "treefile/shared_tree_file.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

ScanOptions& test_scan_options() {
    static ScanOptions options;
    return options;
}

ScanDrive::ScanDrive(bool in_memory) : root_(temp_ / "drive") {
    std::filesystem::create_directories(root_);
    if (in_memory) {
        // A refused mount leaves mounted_ false, and the test goes on in the plain directory.
        mounted_ =
            mount("brimtest", root_.c_str(), "tmpfs", 0, "size=4g,nr_inodes=4m,mode=0755") == 0;
    }
    setenv("XDG_CACHE_HOME", cache().c_str(), 1);
    setenv("BRIMVIEW_TREE_ON_DRIVE", "1", 1);
    set_drive_map(DriveMap{{'C', root_}});
    set_disk_space_query({});
    test_scan_options() = ScanOptions{};
    test_scan_options().walk_threads = 0;
    set_expected_failure_exit_code(0);
}

ScanDrive::~ScanDrive() {
    shared_tree_file().close();
    unsetenv("XDG_CACHE_HOME");
    unsetenv("BRIMVIEW_TREE_ON_DRIVE");
    test_scan_options() = ScanOptions{};
    set_expected_failure_exit_code(0);
    if (mounted_) {
        // This must come before temp_ is destroyed, which happens after this body; MNT_DETACH
        // detaches the mount even while something in it is open.
        umount2(root_.c_str(), MNT_DETACH);
    }
}

void ScanDrive::place_tree_file_by_default() const {
    unsetenv("BRIMVIEW_TREE_ON_DRIVE");
}

std::string ScanDrive::per_user_tree_file() const {
    return per_user_brim_dir(root_) + "/BRV32.TRE";
}

void ScanDrive::open_to_everyone() const {
    chmod(temp_.path().c_str(), 0755);
    chmod(root_.c_str(), 0755);
}

void ScanDrive::dir(const std::string& relative) const {
    std::filesystem::create_directories(root_ + "/" + relative);
}

void ScanDrive::make_box_drawing_names() const {
    dir("A/\u2502x\u251c\u2514");
    dir("A/\u2502x\u251c\u2514/\u251c\u2502");
    dir("B");
}

void ScanDrive::file(const std::string& relative, int64_t size) const {
    const std::filesystem::path path = root_ + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, size) != 0) {
        throw std::runtime_error("cannot make " + path.string());
    }
    ::close(fd);
}

std::string ScanDrive::tree_bytes(const std::string& tree_file) const {
    std::ifstream in(tree_file.empty() ? root_ + "/BRIM/BRV32.TRE" : tree_file, std::ios::binary);
    // A file that cannot be opened gives an empty string, and records then returns an empty
    // vector.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<TreeRecord> ScanDrive::records(const std::string& tree_file) const {
    const std::string bytes = tree_bytes(tree_file);
    // The division rounds down, so bytes after the last whole record are left out.
    std::vector<TreeRecord> out(bytes.size() / sizeof(TreeRecord));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(TreeRecord));
    return out;
}

namespace {
// Writes a length byte at offset and the characters after it, so a field takes capacity + 1 bytes;
// the rest keeps the zeros record_bytes filled in.
void put_text(std::string& out, size_t offset, size_t capacity, const std::string& text) {
    out[offset] = static_cast<char>(text.size());
    std::memcpy(&out[offset + 1], text.data(), std::min(text.size(), capacity));
}
// Lowest byte first: 300 in two bytes becomes 2C 01.
void put_le(std::string& out, size_t offset, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}
} // namespace

std::string record_bytes(const std::string& tree_line, const std::string& path, int32_t own_size,
                         const std::string& cum_size_text, char attr, int16_t file_count,
                         int16_t subtree_count) {
    std::string out(157, '\0');
    // Each field starts where the one before ends: 0 + 1 + 63 = 64, then 64 + 1 + 66 = 131.
    put_text(out, 0, 63, tree_line);
    put_text(out, 64, 66, path);
    put_le(out, 131, static_cast<uint32_t>(own_size), 4);
    put_text(out, 135, 15, cum_size_text);
    put_text(out, 151, 1, std::string(1, attr));
    put_le(out, 153, static_cast<uint16_t>(file_count), 2);
    put_le(out, 155, static_cast<uint16_t>(subtree_count), 2);
    return out;
}

// Turns "| `-A" into the code page 437 bytes B3 20 C0 C4 41.
std::string line(const std::string& drawn) {
    std::string out;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const std::string pair = drawn.substr(i, 2);
        if (pair == "|-") {
            out += "\xC3\xC4";
        } else if (pair == "`-") {
            out += "\xC0\xC4";
        } else if (pair == "| ") {
            out += "\xB3 ";
        } else {
            // A single character is copied and the second step of i skipped, so a pair may start
            // at the next one.
            out += drawn[i];
            continue;
        }
        ++i;
    }
    return out;
}
