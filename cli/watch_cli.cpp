// brimscan watch X: keeps the drive's newest scan and its tree file current while the disk
// changes, until an interrupt or a termination.
#include "cli/command_line.h"
#include "cli/drive_argument.h"
#include "cli/exit_status.h"
#include "cli/scan_export.h"
#include "cli/scan_setup.h"
#include "cli/terminal_text.h"
#include "db/shown_name.h"
#include "platform/drives.h"
#include "scan/live_watch.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Only the plus has to be added, as to_string writes the minus itself; zero comes out as "+0".
std::string signed_text(int64_t value) {
    return (value >= 0 ? "+" : "") + std::to_string(value);
}

// The directory that holds every directory the batch walked.
std::string batch_directory(const AppliedBatch& batch) {
    if (batch.directories.empty()) {
        return {};
    }
    // Starts from the first path and climbs towards the root until the candidate holds each path
    // in turn. From "/home/a/x" with "/home/ab" it climbs to "/home/a", which is a prefix of the
    // text but not a parent, as the next character is b and not a slash, and then to "/home".
    std::string common = batch.directories.front().path;
    for (const WatchedChange& change : batch.directories) {
        while (!(change.path == common || (change.path.starts_with(common) &&
                                           (common == "/" || change.path[common.size()] == '/')))) {
            const size_t slash = common.rfind('/');
            // Cutting at a slash in first place would leave an empty string, so the root is
            // written out.
            common = slash == 0 || slash == std::string::npos ? "/" : common.substr(0, slash);
        }
    }
    return common;
}

std::string state_text(const LiveStatus& status, char letter) {
    const std::string drive = std::string(1, letter) + ":";
    const std::string mode = status.mode == WatchMode::fanotify ? "fanotify" : "inotify";
    switch (status.state) {
    case LiveState::starting:
        return drive + " setting up the watches";
    case LiveState::live:
        return drive + " is live (" + mode + ")";
    case LiveState::partly_live:
        return drive + " is partly live (" + mode + "): " + std::to_string(status.unwatched) +
               " directories without a watch are looked at every 30 seconds";
    case LiveState::not_watched:
        return drive + " is not watched: " + status.reason;
    }
    return {};
}

// The options as parsed. The units apply to the text form only.
struct WatchArguments {
    std::string drive;
    std::string format = "text";
    bool quiet = false;
    SizeUnits units = SizeUnits::bytes;
};

// Takes the lock, blocks the ending signals, then starts the watcher and waits. The locals are
// destroyed in reverse order, so the watcher goes before the mutex and the lock that it depends
// on.
int run(const WatchArguments& given) {
    const bool json = given.format == "json";
    std::string error;
    const std::optional<char> letter = parse_local_drive_argument(given.drive, error);
    if (!letter) {
        std::cerr << "brimscan watch: " << error << '\n';
        return local_drive_failure_status(given.drive);
    }
    const std::string root = drive_root(*letter).value_or("");
    const WatchLock lock(root);
    if (!lock.held()) {
        // A holder other than 0 means another watcher has the drive: a positive value is its
        // process id, a negative one means the id is not known. With 0 the lock failed for some
        // other reason, which its error tells.
        if (lock.holder() != 0) {
            std::cerr << "brimscan watch: " << terminal_safe(root) << " is watched already by "
                      << (lock.holder() > 0 ? "process " + std::to_string(lock.holder())
                                            : std::string("another process"))
                      << '\n';
        } else {
            std::cerr << "brimscan watch: " << terminal_safe(lock.error()) << '\n';
        }
        return exit_status::io_error;
    }

    // The signals that end the watching are taken by this thread alone, once the batch that
    // is being applied is whole: the watcher's threads start with them blocked.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    LiveWatchOptions options;
    options.scan = prepare_scan_for_terminal(0, given.quiet);
    // This must come before the LiveWatch is made, because threads inherit the mask of the thread
    // that starts them. sigtimedwait also needs the signals blocked: left unblocked, an interrupt
    // would by default end the process without the call to stop.
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    options.own_files.push_back(lock.path());
    if (lock.killed_before() != 0) {
        options.catch_up = CatchUp::whole_drive;
        std::cerr << "brimscan watch: the last watcher of " << terminal_safe(root) << " (process "
                  << lock.killed_before()
                  << ") was stopped before it ended; the whole drive is scanned again\n";
    }
    // Shared by both callbacks, so that a status line and a batch line do not mix when both
    // streams go to one terminal. The callbacks hold it, like the other locals, by reference.
    std::mutex output;
    const char drive = *letter;
    options.on_status = [&](const LiveStatus& status) {
        // Quiet drops the progress states but lets the loss of the watch through, since that also
        // ends the command with an error.
        if (given.quiet && status.state != LiveState::not_watched) {
            return;
        }
        const std::lock_guard hold(output);
        std::cerr << "brimscan watch: " << terminal_safe(state_text(status, drive)) << '\n';
    };
    options.on_batch = [&](const AppliedBatch& batch) {
        const std::lock_guard hold(output);
        const std::string directory = batch_directory(batch);
        // Each object is written as a single line, with sizes as plain numbers of bytes so that a
        // program can read them without parsing units.
        if (json) {
            std::cout << R"({"directory":)" << json_string(shown_name(directory))
                      << R"(,"apparent":)" << batch.apparent << R"(,"disk":)" << batch.disk
                      << R"(,"whole_drive":)" << (batch.whole_drive ? "true" : "false")
                      << R"(,"why":)" << json_string(batch.why) << R"(,"scan":)" << batch.scan_id
                      << "}\n";
        } else {
            std::cout << terminal_safe(shown_name(directory)) << '\t';
            // In bytes, changes of 1200 and 4096 print as "+1200 bytes", a tab and "+4096 on
            // disk". In other units signed_size_text writes the unit with each number.
            if (given.units == SizeUnits::bytes) {
                std::cout << signed_text(batch.apparent) << " bytes\t" << signed_text(batch.disk);
            } else {
                std::cout << signed_size_text(batch.apparent, given.units) << '\t'
                          << signed_size_text(batch.disk, given.units);
            }
            std::cout << " on disk";
            if (batch.whole_drive) {
                std::cout << "\t(the whole drive was scanned"
                          << (batch.why.empty() ? "" : ": " + batch.why) << ")";
            }
            std::cout << '\n';
        }
        // Without this a reader at the other end of a pipe would see batches only once the buffer
        // filled.
        std::cout.flush();
    };
    // The options are moved away here, so every callback and setting has to be in place before
    // this line.
    LiveWatch watch(drive, std::move(options));
    for (;;) {
        const timespec wait{0, 250'000'000};
        // Waits at most a quarter of a second. A timeout returns -1, which matches neither signal,
        // so the loop goes on to check the state; this is how a drive that is no longer watched
        // ends the command without a signal.
        const int signal = sigtimedwait(&ending, nullptr, &wait);
        if (signal == SIGINT || signal == SIGTERM) {
            break;
        }
        if (watch.status().state == LiveState::not_watched) {
            // The watcher is stopped on this way out too, but the status is an error because
            // nobody asked for the end.
            watch.stop();
            return exit_status::io_error;
        }
    }
    // What was heard before the signal is applied; each batch leaves the tree file and the
    // newest scan as a full scan's, so nothing is left to write after it.
    watch.stop();
    return exit_status::done;
}

// The arguments are shared with the returned function because the options write into them during
// parsing, after define has returned. Only "text" and "json" are offered as formats, and run
// treats whatever is not "json" as text.
CommandRun define(CLI::App& app) {
    auto given = std::make_shared<WatchArguments>();
    add_quiet(app, given->quiet);
    add_choice(app, "--format", given->format, {"text", "json"}, "the form of each batch's line");
    add_size_units(app, given->units);
    add_drive_argument(app, given->drive);
    return [given] { return run(*given); };
}

} // namespace

// Needs extern for the same reason as any const object that other source files name: without it
// the linkage would be internal.
extern const CliCommand watch_cli{
    "watch", "keep a drive's scan and tree file current while the disk changes",
    "Follows the changes of the drive, which must have a complete scan in the scan database,\n"
    "and applies them to its newest scan and its tree file a batch at a time (after 200 ms\n"
    "without a change, at most a second after the first), each batch walking again only the\n"
    "directories that changed: the scan and the tree file stay as a full scan of the disk\n"
    "would make them. As root the whole file system is watched with fanotify, otherwise every\n"
    "directory with inotify; when the user's inotify watches run out, the directories without\n"
    "one are looked at every 30 seconds (the drive is \"partly live\"). An overflowed event\n"
    "queue has the whole drive scanned again.\n"
    "\n"
    "Writes one line per batch to standard output: the directory that holds the changes, and\n"
    "the change of its bytes and of its bytes on disk, signed (tab-separated); with --format\n"
    "json, one JSON object per line with directory, apparent, disk, whole_drive, why and scan\n"
    "(the id of the scan the batch made), whole bytes whatever --human or --si ask of the\n"
    "text. Standard error says when the drive is live, partly live or no longer watched, and\n"
    "why.\n"
    "\n"
    "Ends on an interrupt or a termination, once the changes heard are applied. A second\n"
    "watcher of the same drive is refused with the process id of the first. When the last\n"
    "watcher was killed, the whole drive is scanned again first; otherwise the directories\n"
    "changed since the newest scan began are walked again. -q leaves out the lines that say\n"
    "the drive is live, but not the one that says it is no longer watched.\n",
    define};
