/*
 * Turns the drive argument of a command into a drive letter, and a letter back into a name for
 * messages. parse_drive_argument tries another host's drive, then a letter, then a directory,
 * which it enters in the drive map as C. Because a directory changes that map, the argument has to
 * be parsed before anything looks up the drive's root.
 */
#include "cli/drive_argument.h"

#include "cli/exit_status.h"
#include "db/scan_writer.h"
#include "platform/drives.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Takes "c" and "c:"; a directory named by one letter has to be given as a path, such as ./c.
bool is_letter_argument(const std::string& argument) {
    return (argument.size() == 1 || (argument.size() == 2 && argument[1] == ':')) &&
           std::isalpha(static_cast<unsigned char>(argument[0])) != 0;
}

} // namespace

std::optional<char> parse_drive_argument(const std::string& argument, std::string& error) {
    char letter = 'C';
    if (const std::optional<OtherHostDrive> other =
            parse_other_host_drive(argument, local_host_name())) {
        return map_other_host_drive(*other, error);
    }
    if (is_letter_argument(argument)) {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(argument[0])));
        if (!drive_root(letter)) {
            error = "drive " + std::string(1, letter) +
                    ": is not mapped (see BRIMVIEW_DRIVES); give a directory to scan it as C:";
            return std::nullopt;
        }
    } else {
        char resolved[PATH_MAX];
        struct stat st {};
        // realpath gives an absolute path without symbolic links, so the root does not depend on
        // the working directory.
        if (realpath(argument.c_str(), resolved) == nullptr || stat(resolved, &st) != 0) {
            error = argument + ": no such directory";
            return std::nullopt;
        }
        if (!S_ISDIR(st.st_mode)) {
            error = argument + ": not a directory";
            return std::nullopt;
        }
        // A copy is changed and set, so the other letters keep their roots; letter is still C from
        // its start value.
        DriveMap map = drive_map();
        map['C'] = resolved;
        set_drive_map(std::move(map));
    }
    return letter;
}

std::optional<char> parse_local_drive_argument(const std::string& argument, std::string& error) {
    const std::optional<char> letter = parse_drive_argument(argument, error);
    if (letter) {
        if (const std::optional<OtherHostDrive> other = other_host_drive(*letter)) {
            error = other_host_drive_name(*other) +
                    " is a scan of another machine: only its recorded scans can be read here";
            return std::nullopt;
        }
    }
    return letter;
}

// Parses again because parse_local_drive_argument returns nothing for both failures: an argument
// that parses and is another host's is a usage error, the rest not_found.
int local_drive_failure_status(const std::string& argument) {
    std::string ignored;
    const std::optional<char> letter = parse_drive_argument(argument, ignored);
    return letter && other_host_drive(*letter) ? exit_status::usage : exit_status::not_found;
}

std::string drive_argument_name(char letter) {
    if (const std::optional<OtherHostDrive> other = other_host_drive(letter)) {
        return other_host_drive_name(*other);
    }
    return "drive " + std::string(1, letter) + ":";
}
