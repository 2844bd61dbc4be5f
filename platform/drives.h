#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

/// A drive is a letter A to Z mapped to a native directory, its root. DOS paths ("C:\WORK")
/// name places below a root; only this layer converts between the two forms.
using DriveMap = std::map<char, std::string>;

/// Parses "C=/home/ann;D=/;E=/media/usb". Letters are taken in either case and stored upper
/// case; entries without a letter, an '=' or an absolute directory are skipped; a trailing '/'
/// of a root is dropped (except for "/" itself). A later entry for a letter replaces an earlier.
DriveMap parse_drive_map(std::string_view text);

/// C is the home directory, D is "/", E onward are the other mounted real file systems in mount
/// order (no proc, sys, cgroup, devpts, tmpfs and the like). A and B are never mapped.
DriveMap default_drive_map();

/// The map in force: BRIMVIEW_DRIVES when set, else the default map; settled on first use.
const DriveMap& drive_map();

/// Replaces the map in force (tests, and brimscan when it scans a directory as drive C). Another
/// host's drive charted under a letter of the new map is no longer charted.
void set_drive_map(DriveMap map);

/// A directory charted as a drive for the rest of the run (File > Open Directory...,
/// `brimview DIR`): the letter whose root it is already, else the first letter from C to Z that
/// is not mapped (nor charts another host's drive), mapped to it from now on. The path is taken
/// absolute (from the working directory), with its symbolic links resolved; a drive whose root is
/// the same directory by another name counts as its own. Nothing when it is not a directory or no
/// letter is free; error then says why, naming the path.
std::optional<char> map_directory_as_drive(const std::string& path, std::string& error);

/// The native root of a drive letter (either case), or nothing when the letter is not mapped.
std::optional<std::string> drive_root(char letter);

/// A drive of another machine, known here only from its scans in the scan database: the host
/// whose files they describe (scan.host) and the root there (scan.root, native bytes).
struct OtherHostDrive {
    std::string host;
    std::string root;
};

/// How such a drive is named, on the command line and in the views: "web01:/srv".
std::string other_host_drive_name(const OtherHostDrive& drive);

/// The other host's drive that text names: a host name, a colon and an absolute path
/// ("web01:/srv", "nas.example.com:/home"). The host name is 2 to 253 letters, digits, '-', '_'
/// and '.', and starts with a letter or a digit (a single letter is a drive letter's form). Nothing
/// when text has another form, when the host is this_host (this machine, as the scans record it) or
/// "localhost", and when text names an entry here (a directory "web01:" in the working directory is
/// a local path, as is any path with a '/' before its first colon: "./web01:/srv").
std::optional<OtherHostDrive> parse_other_host_drive(std::string_view text,
                                                     std::string_view this_host);

/// Charts another host's drive under a letter for the rest of the run: the letter it has
/// already, else the first letter from C to Z that neither the drive map nor another host's
/// drive takes. Such a letter has no root here (drive_root gives nothing, its free space is −1,
/// it has no tree file): only its recorded scans are shown. Nothing when no letter is free;
/// error then says why.
std::optional<char> map_other_host_drive(const OtherHostDrive& drive, std::string& error);

/// The other host's drive charted under the letter (either case), or nothing.
std::optional<OtherHostDrive> other_host_drive(char letter);

/// The native path of a DOS path such as "C:\WORK\SRC" or "C:" (the root). Each component is
/// the code page 437 name of an entry; a component that exists natively under its UTF-8 form is
/// taken as it is, otherwise the entry whose DOS name matches is looked up in the parent's
/// listing, and a component that matches nothing keeps its UTF-8 form (a place to be created).
/// X:\BRIM and what lies below it resolve where writing goes (platform/brim_dir.h).
/// Empty when the letter is not mapped or the text is not a DOS path.
std::string native_path(std::string_view dos_path);

/// The DOS form of a native absolute path on the drive with the longest root that contains it;
/// nothing when no drive contains it.
std::optional<std::string> dos_path_of(std::string_view native);

/// The current directory of the current drive: the working directory in DOS form, always
/// starting with an upper-case letter, a colon and a backslash. When the working directory lies
/// outside every drive or cannot be read: the root of C when C is mapped, else the root of the
/// first mapped letter ("C:\" when none is).
std::string startup_directory();

/// Free bytes and total bytes of a drive. drive 0 is the default drive (the drive of the
/// start-up directory), 1 is A, 3 is C, up to 26 for Z. −1 when the drive is not mapped or its
/// file system cannot be read. Free bytes are those available to an ordinary user.
int64_t disk_free(int drive);
int64_t disk_size(int drive);

/// The query behind disk_free and disk_size: free and total bytes of a native root, nothing
/// when it cannot be read. Replaceable so that tests control what the drives report.
struct DiskSpace {
    int64_t free_bytes;
    int64_t total_bytes;
};
using DiskSpaceQuery = std::function<std::optional<DiskSpace>(const std::string& native_root)>;
void set_disk_space_query(DiskSpaceQuery query); ///< an empty function restores statvfs

/// Makes the directory of a DOS path; an I/O code (0, 3 when the parent is missing, 5 when it
/// exists already or may not be made). X:\BRIM is made where platform/brim_dir.h resolves it
/// for writing, mode 0700.
int make_directory(std::string_view dos_path);
