#include "scan/tree_access.h"

#include "platform/drives.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "platform/text_output.h"
#include "scan/drive_scan.h"
#include "treefile/shared_tree_file.h"
#include "treefile/tree_paths.h"

#include <cerrno>

bool open_or_scan(TreeFile& file, char drive_letter, const ScanOptions& options) {
    // Views only read. The layer opens the drive's own tree file only when it and its BRIM are
    // the user's or root's and nobody else may write them; otherwise the per-user one, and when
    // there is none the drive is scanned into the per-user directory.
    int code = file.open(drive_letter, true);
    if (code == io::path_not_found && make_directory(tree_dir_path(drive_letter)) != io::ok) {
        halt_cannot_create_brim(drive_letter, errno, options);
    }
    if (code != io::ok) {
        if (options.before_scan) {
            options.before_scan();
        }
        if (!scan_drive(drive_letter, options)) {
            return false;
        }
        code = file.open(drive_letter, true);
        if (code != io::ok) {
            run_time_error(code);
        }
    }
    return true;
}

std::string get_dir_name(int64_t k) {
    return get_dir_name(shared_tree_file(), k);
}

std::string get_dir_name(TreeFile& file, int64_t k) {
    check_io(file.seek(k), k, "seek");
    TreeRecord record;
    check_io(file.read_next(record), k, "read in get_dir_name");
    const std::string_view path = record.path.view();
    // Dropping three characters turns "C:\WINDOWS" into "WINDOWS"; the length test also keeps
    // substr from throwing on a shorter path.
    return path.size() < 4 ? std::string("(ROOT)") : std::string(path.substr(3));
}

bool is_top_level(int64_t k) {
    TreeRecord record;
    if (int code = shared_tree_file().read(k, record); code != io::ok) {
        run_time_error(code);
    }
    const std::string_view path = record.path.view();
    // "C:\DOS" has one backslash and passes, "C:\DOS\BIN" has two and fails.
    return path.size() == 3 || count_char('\\', path) == 1;
}

void check_io(int code, int64_t record, std::string_view operation) {
    if (code <= 0) {
        return;
    }
    text_output_write_line("halting on " + std::string(operation) + "of rec " +
                           std::to_string(record) + " err = " + std::to_string(code));
    text_output_read_line();
    note_failure_code(code);
    text_output_end(expected_failure_exit_code());
}
