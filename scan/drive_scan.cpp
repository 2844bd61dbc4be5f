#include "scan/drive_scan.h"

#include "platform/brim_dir.h"
#include "platform/drives.h"
#include "platform/file_replacement.h"
#include "platform/io_codes.h"
#include "platform/path_exclusion.h"
#include "platform/run_time.h"
#include "platform/text_output.h"
#include "platform/window_services.h"
#include "scan/dir_totals.h"
#include "scan/drive_changes.h"
#include "scan/ext4_tables.h"
#include "scan/scan_options.h"
#include "scan/scan_pump.h"
#include "scan/scan_recording.h"
#include "scan/size_pass.h"
#include "scan/tree_format.h"
#include "scan/tree_walk.h"
#include "scan/unreadable_watch.h"
#include "treefile/record_blocks.h"
#include "treefile/shared_tree_file.h"
#include "treefile/tree_paths.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int64_t least_free_bytes = 100'000;

void report(ScanListener* listener, ScanStage stage, std::string_view text, int64_t directories,
            char drive, int64_t found = 0) {
    if (listener != nullptr) {
        listener->scan_progress(ScanProgress{stage, text, directories, drive, found});
    }
}

// Appends the walk's directories to the tree file, in blocks, as records with provisional
// lines. The start directory becomes record 0 (the root) or, below a root, is only visited.
class RecordAppender final : public WalkSink {
  public:
    enum class Start { root_record, visit_only };

    RecordAppender(TreeFile& file, Start start, ScanResult& scan, const ScanOptions& options,
                   ScanRecording* recording = nullptr)
        : file_(file), start_(start), scan_(scan), listener_(options.listener),
          unreadable_(options.unreadable_directory), recording_(recording),
          stop_requested_(options.stop_requested) {
        next_record_ = file_.count();
        if (next_record_ < 0) {
            run_time_error(io::not_open);
        }
    }

    // Looks out for the directory relative (native names below the start, "/" between) to
    // note its record in tree_dir().
    void watch_for_tree_dir(std::string relative) { tree_dir_relative_ = std::move(relative); }
    // Its record's path, empty until the walk has recorded it.
    const std::string& tree_dir() const { return tree_dir_dos_; }
    // The directories found so far, as the database records them (ScanProgress::found).
    int64_t found() const { return found_; }

    void directory(const WalkedDirectory& found) override {
        scan_pump([this] { flush(); });
        const bool is_start = first_;
        first_ = false;
        if (!is_start || start_ == Start::root_record) {
            append(found, is_start);
        }
        if (!tree_dir_relative_.empty() && tree_dir_dos_.empty() &&
            found.relative_path != nullptr && *found.relative_path == tree_dir_relative_) {
            tree_dir_dos_ = found.dos_path;
        }
        // The rows it brings: its own and those of the directories too deep for a record.
        found_ += found.own != nullptr && !found.own->empty()
                      ? static_cast<int64_t>(found.own->size())
                      : 1;
        if (recording_ != nullptr) {
            recording_->directory(found);
        }
        unreadable_.directory(found.dos_path, found.own_bytes, found.files, found.may_be_refused);
        report(listener_, ScanStage::walking, "",
               next_record_ + static_cast<int64_t>(pending_.size()),
               start_ == Start::root_record && !found.dos_path.empty() ? found.dos_path[0] : '\0',
               found_);
        ask_to_stop();
    }

    void finished() override {
        flush();
        unreadable_.finished();
    }
    void waiting() override {
        scan_pump([this] { flush(); });
        ask_to_stop();
    }
    bool stopped() const override { return stopped_; }

  private:
    void ask_to_stop() { stopped_ = stopped_ || (stop_requested_ && stop_requested_()); }

    void append(const WalkedDirectory& found, bool root) {
        TreeRecord& record = pending_.emplace_back();
        if (root) {
            record.tree_line.set("\\ (ROOT)");
            record.attr.set(" ");
        } else {
            set_provisional_tree_line(record, path_depth(found.dos_path),
                                      last_component(found.dos_path));
            record.attr.set(std::string(1, static_cast<char>(found.attr)));
        }
        record.path.set(found.dos_path);
        const int64_t k = next_record_ + static_cast<int64_t>(pending_.size()) - 1;
        scan_.set_own_size(k, record, found.own_bytes);
        // The walk's listing already holds the file count; the size pass keeps it.
        record.file_count.set(saturate_count(found.files));
        if (pending_.size() == records_per_block) {
            flush();
        }
    }

    void flush() {
        if (!pending_.empty()) {
            write_block(file_, next_record_, pending_);
            next_record_ += static_cast<int64_t>(pending_.size());
            pending_.clear();
        }
    }

    TreeFile& file_;
    Start start_;
    ScanResult& scan_;
    ScanListener* listener_;
    UnreadableWatch unreadable_;
    ScanRecording* recording_;
    const std::function<bool()>& stop_requested_;
    bool stopped_ = false;
    int64_t found_ = 0;
    bool first_ = true;
    int64_t next_record_ = 0;
    std::vector<TreeRecord> pending_;
    std::string tree_dir_relative_;
    std::string tree_dir_dos_;
};

} // namespace

std::string tree_dir_below_root(const std::string& native_root, const std::string& tree_file) {
    std::string root = native_root;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    const std::string below = root == "/" ? root : root + "/";
    const size_t slash = tree_file.rfind('/');
    if (root.empty() || slash == std::string::npos || slash < below.size() ||
        !tree_file.starts_with(below)) {
        return {};
    }
    return tree_file.substr(below.size(), slash - below.size());
}

namespace {

// The tree file's directory below the drive's root, as the walk names it ("home/u/.cache/..."),
// when it lies inside the drive deeper than directly below the root (the user's own cache);
// empty otherwise.
std::string tree_dir_deep_inside(const std::string& native_root, const std::string& tree_file) {
    const std::string relative = tree_dir_below_root(native_root, tree_file);
    return relative.find('/') == std::string::npos ? std::string() : relative;
}

// The line that names the path and the system's reason, for the caller's failure_detail.
void explain(const ScanOptions& options, std::string_view action, const std::string& native,
             std::string_view reason) {
    if (options.failure_detail) {
        options.failure_detail("cannot " + std::string(action) + " " + native + ": " +
                               std::string(reason));
    }
}

[[noreturn]] void halt_cannot_create_tree_file(int code, const ScanOptions& options,
                                               const std::string& native, std::string_view reason) {
    text_output_write_line("Fatal error trying to create TREE MAP FILE. Error code " +
                           std::to_string(code));
    text_output_write_line("You may be running on a disk that has no free space available.");
    text_output_write_line("If so, free up some space and try again.");
    text_output_write_line("");
    text_output_write_line("If you are running on a network drive, you may not have");
    text_output_write_line("rights to the Root Directory. Create a BRIM directory \"MD BRIM\"");
    text_output_write_line("and try again.");
    text_output_write_line("");
    explain(options, "create", native, reason);
    note_failure_code(code);
    text_output_end(expected_failure_exit_code());
}

std::string low_space_reason(int64_t free_bytes) {
    if (free_bytes < 0) {
        return "the free space of the start-up drive " + startup_directory().substr(0, 2) +
               " cannot be read";
    }
    return "only " + std::to_string(free_bytes) + " bytes are free on the start-up drive " +
           startup_directory().substr(0, 2);
}

// Explains a run-time error that ends the scan, from the end-of-program hook. While the walk
// runs, any code but a write error is a directory listing that failed.
void explain_run_time_error(const ScanOptions& options, char letter, bool walking,
                            const std::string& native, int code) {
    const int cause = run_time_error_cause();
    std::string reason =
        cause != 0 ? std::string(std::strerror(cause)) : "error code " + std::to_string(code);
    if (walking && code != io::write_error) {
        const int listing_error = code == io::too_many_open_files ? EMFILE
                                  : code == io::not_enough_memory ? ENOMEM
                                                                  : EIO;
        explain(options, "list the directories below", drive_root(letter).value_or(""),
                cause != 0 ? reason : std::string(std::strerror(listing_error)));
        return;
    }
    explain(options, code == io::read_error ? "read" : "write", native, reason);
}

// An end-of-program hook for as long as the scan runs, however it leaves scan_drive.
class EndHook {
  public:
    explicit EndHook(int id) : id_(id) {}
    ~EndHook() { remove_end_program_hook(id_); }
    EndHook(const EndHook&) = delete;
    EndHook& operator=(const EndHook&) = delete;

  private:
    int id_;
};

// The directory of a search pattern, as the walk names it: "C:\" for a root, "C:\DOS" below.
std::string pattern_directory(std::string_view pattern) {
    std::string dir(pattern.substr(0, pattern.size() >= 3 ? pattern.size() - 3 : 0));
    if (dir.size() > 3 && dir.back() == '\\') {
        dir.pop_back();
    }
    return dir;
}

} // namespace

void halt_cannot_create_brim(char letter, int error, const ScanOptions& options) {
    show_message_box(cannot_create_brim_text, cannot_create_brim_caption);
    explain(options, "create", native_path(tree_dir_path(letter)), std::strerror(error));
    note_failure_code(io::code_of_errno(error));
    end_program(expected_failure_exit_code());
}

void walk_tree(std::string_view pattern, ScanResult& scan, const ScanOptions& options) {
    const std::string dir = pattern_directory(pattern);
    const std::string native = native_path(is_root_path(dir) ? dir.substr(0, 2) : dir);
    RecordAppender sink(shared_tree_file(), RecordAppender::Start::visit_only, scan, options);
    walk_directories(dir, native, 0x10, sink, walk_thread_count(options.walk_threads));
}

bool scan_drive(char letter, const ScanOptions& given) {
    const ScanOptions options = options_for_drive(given, letter);
    TreeFile& file = shared_tree_file();
    // The new file is written under a temporary name beside the old one, which stays whole
    // until the rename at the end: a scan that fails, is closed or is killed leaves it as it
    // was.
    FileReplacement replacement;
    const std::string tree_path = tree_file_path(letter);

    int code = replacement.begin(tree_path, file.records());
    std::string reason = replacement.failure_reason();
    if (code == io::ok && disk_free(0) < least_free_bytes) {
        code = io::low_space; // a failed query gives −1, which counts as too little
        reason = low_space_reason(disk_free(0));
        replacement.abandon();
    }
    if (code == io::path_not_found) {
        const int made = make_directory(tree_dir_path(letter));
        const int error = errno;
        // Another scan may have made BRIM meanwhile: then its directory serves this one too.
        code = replacement.begin(tree_path, file.records());
        reason = replacement.failure_reason();
        if (made != io::ok && code != io::ok) {
            halt_cannot_create_brim(letter, error, options);
        }
    }
    if (code != io::ok) {
        halt_cannot_create_tree_file(code, options, replacement.native_path(), reason);
    }
    const std::string native = replacement.native_path();
    bool walking = true;
    const EndHook hook(add_end_program_hook([&options, &native, &walking, letter](int exit_code) {
        if (exit_code != 0 && exit_code != expected_failure_exit_code()) {
            explain_run_time_error(options, letter, walking, native, exit_code);
        }
    }));

    ScanResult scan;
    const std::string root = std::string(1, letter) + ":\\";
    const std::string native_root = drive_root(letter).value_or("");
    const auto exclusion = std::make_shared<const PathExclusion>(
        options.exclude, "", tree_dir_below_root(native_root, native));
    // The file system's own tables are read whole before the database or the tree file is
    // written, so that nothing this scan writes changes them during the read.
    TablesRead tables;
    ReadMethod method;
    if (options.method == ScanMethod::tables && !native_root.empty()) {
        TablesRequest request;
        request.root_dos = root;
        request.recording = options.record_in_database;
        request.exclusion = exclusion;
        request.tree_file_name = std::string(last_component(tree_path));
        request.now_and_then = [] { scan_pump(); };
        request.threads = std::min(walk_thread_count(options.walk_threads), 16);
        tables = read_drive_tables(native_root, request);
        method = ReadMethod{tables.used, tables.fallback};
        if (!tables.used && options.method_fallback) {
            options.method_fallback(tables.fallback);
        }
    }
    // The database row of the scan, from the same walk; it ends complete only once the tree
    // file is in place, and is abandoned however else the scan ends.
    ScanRecording recording(letter, native_root, options, native, method);
    // The tree file's directory, when it is the user's own cache inside the drive: the walk
    // sees the half-written file there, and the size pass lists it again.
    WalkedTreeDir tree_dir;
    bool stopped = false;
    int64_t found = 0;
    {
        RecordAppender sink(file, RecordAppender::Start::root_record, scan, options, &recording);
        const std::string relative = tree_dir_deep_inside(native_root, native);
        sink.watch_for_tree_dir(relative);
        if (tables.used) {
            hand_tables_to(tables, sink, recording.filter() != nullptr);
            tables = TablesRead{};
        } else {
            walk_directories(root, native_root, ' ', sink, walk_thread_count(options.walk_threads),
                             recording.filter(), options.walk_ahead, exclusion);
        }
        if (!sink.tree_dir().empty()) {
            tree_dir = WalkedTreeDir{sink.tree_dir(), native.substr(0, native.rfind('/'))};
        }
        stopped = sink.stopped();
        found = sink.found();
    }
    walking = false;
    // Stopped: the temporary file goes with the replacement, the database's row with the
    // recording, and nothing of this scan is left.
    if (stopped) {
        return false;
    }
    recording.walk_ended();

    const int64_t n = file.count();
    report(options.listener, ScanStage::formatting, "Formatting Tree...", n, letter, found);
    format_and_calc_sizes(
        file, letter, n, scan,
        [&] {
            report(options.listener, ScanStage::sizing, "Calculating Sizes...", n, letter, found);
        },
        tree_dir);
    // A stop asked for during the last two passes still leaves the earlier tree file.
    if (options.stop_requested && options.stop_requested()) {
        return false;
    }
    if (int renamed = replacement.commit(); renamed != io::ok) {
        run_time_error(renamed);
    }
    recording.finish();
    report(options.listener, ScanStage::finished, "", n, letter, found);
    // The new tree file and scan are in place: the views of the drive read them.
    drive_changes::tell(letter);
    return true;
}
