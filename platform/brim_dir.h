#pragma once

#include <optional>
#include <string>
#include <string_view>

struct stat;

/// Where X:\BRIM, the directory of a drive's tree file, really is. The system always names
/// X:\BRIM; this layer resolves it, for writing and for reading apart.
///
/// The drive's own <root>/BRIM, and a tree file in it, are trusted when the descriptor opened
/// (never through a link) belongs to the user or to root and nobody else may write it (no
/// group or other write bit): a BRIM another user made on a root that everyone may write (a
/// 1777 root such as /tmp), or one whose group may write it, is never read nor written, and
/// the per-user directory stands in for it.
///
/// For writing, X:\BRIM is <root>/BRIM (on the drive) when the drive carries a trusted BRIM
/// that the user owns (or the user is root) and may write, as a removable drive that travels
/// with its BRIM does; or when there is none there, the user asked for the tree file on the
/// drive (tree_file_on_drive_asked) and owns the root and may write it (a link or a file of the
/// user's own or root's standing at <root>/BRIM then fails as it would in any BRIM; one of
/// another user is passed over). Otherwise it is the per-user directory of that drive, so that
/// a scan leaves the tree it scans as it was: $XDG_CACHE_HOME/brimview/drives/<escaped
/// root>/BRIM, with ~/.cache when XDG_CACHE_HOME is unset or not absolute. Nothing is ever
/// written into a directory the user does not own, whatever its permissions.
///
/// The per-user directory and those above it up to the cache are made mode 0700; every one of
/// them is opened with O_NOFOLLOW from the one above and must belong to the user, so that a
/// link or a directory planted there makes the use fail (code 5) with nothing written through
/// it. The cache directory itself is taken as the user names it (it may be a link).
///
/// For reading, a file of X:\BRIM is the newer (by modification time) of the drive's own
/// <root>/BRIM/<name>, when the user may read it and it and its BRIM are trusted, and the
/// per-user one. An untrusted one counts for nothing, its modification time included.
///
/// Whenever the drive's own BRIM or its file is passed over as untrusted, the layer notes why
/// for the drive (brim_refusal), so that the program can tell the user once.

/// The one file name that stands for a drive root below brimview/drives: the root's path
/// with every '%' written "%25" and every '/' written "%2F" ("/" is "%2F", "/srv/data" is
/// "%2Fsrv%2Fdata"), so that distinct roots have distinct names. A name that would be longer
/// than 240 bytes keeps its first 220 and ends with "%%" and 16 hexadecimal digits of a hash
/// of the whole path ("%%" appears in no other name).
std::string escaped_root_name(std::string_view root);

/// The per-user directory for a drive root; empty when neither XDG_CACHE_HOME nor HOME is an
/// absolute path.
std::string per_user_brim_dir(const std::string& root);

/// Asks for (or no longer asks for) the tree file of the drive with the letter on the drive
/// itself, for the rest of the run: brimscan scan --tree-file-on-drive, and Brimview's Options
/// > Tree File on the Drive, which it remembers per drive. Letters outside A to Z are ignored.
/// Safe from any thread.
void ask_tree_file_on_drive(char letter, bool asked);
/// True when the user asked for the drive's tree file on the drive: for the letter as above, or
/// for every drive by BRIMVIEW_TREE_ON_DRIVE=1 in the environment (any other value asks
/// nothing).
bool tree_file_on_drive_asked(char letter);
/// True when BRIMVIEW_TREE_ON_DRIVE=1 asks for every drive's tree file on the drive.
bool tree_file_on_drive_asked_by_environment();

/// True when X:\BRIM is on the drive for writing (see above). An unmapped letter, or a root
/// that is not a directory, counts as on the drive: nothing is redirected for it.
bool brim_is_on_drive(char letter);

/// The native directory X:\BRIM stands for when writing.
std::string brim_dir_for_writing(char letter);

/// A file directly in X:\BRIM: its letter (upper case) and name.
struct BrimFile {
    char letter;
    std::string name;
};
/// The file of dos_path when it names one directly in X:\BRIM ("C:\BRIM\BRV32.TRE"; BRIM in
/// any case), else nothing.
std::optional<BrimFile> brim_file_of(std::string_view dos_path);

/// The letter (upper case) when dos_path names X:\BRIM itself ("C:\BRIM", BRIM in any case, a
/// trailing backslash allowed), else nothing.
std::optional<char> brim_dir_of(std::string_view dos_path);

/// Opens X:\BRIM as resolved for writing, as a directory descriptor that the caller closes.
/// An I/O code: 0; 3 when it does not exist yet; 5 when a link or something else stands in
/// its place or above it, it belongs to another user or may not be reached.
int open_brim_dir_for_writing(char letter, int& fd);

/// Opens the drive's own <root>/BRIM and the per-user directory, for reading; −1 for one that
/// cannot be opened, with the I/O code of its failure (5 for an untrusted BRIM, which
/// on_drive_refusal then names with its path and the reason).
struct BrimReadDirs {
    int on_drive_fd = -1;
    int on_drive_code = 3;
    std::string on_drive_path;
    std::string on_drive_refusal;
    int per_user_fd = -1;
    int per_user_code = 3;
};
BrimReadDirs open_brim_dirs_for_reading(char letter);

/// Why a directory or file of the drive's own BRIM, as its descriptor's fstat gives it, is not
/// trusted ("it belongs to another user (uid 1001)", "others may write it (mode 0777)"); empty
/// when it belongs to the user or root and nobody else may write it.
std::string brim_distrust(const struct stat& st);

/// The last reason, for the drive, that its own BRIM or tree file was passed over for the
/// per-user directory: "<path>: <reason>", empty when the last look found nothing untrusted.
/// Each open of X:\BRIM (for reading or writing) sets it; safe from any thread.
std::string brim_refusal(char letter);
/// Sets it (the reading of a file in the drive's own BRIM judges the file itself).
void note_brim_refusal(char letter, std::string refusal);

/// Makes X:\BRIM where writing goes, mode 0700 (the per-user one with the directories above it
/// as needed, each 0700). make_directory's codes: 0; 3 when the drive's root is missing; 5 when
/// it exists already on the drive or may not be made; 101 when the disk is full. An existing
/// per-user directory gives 0.
int make_brim_dir(char letter);
