/*
 * Serves a drive's directories from a database scan or from its tree file, and finds the widest
 * figures that the columns are sized by. The constructor finds them at once for a small listing
 * and otherwise starts with the root's alone; find_figures then works out the rest on a thread.
 * That thread leaves its result in found_ under the mutex, and take_found moves it into figures_
 * on the receiving side, either from a queued call or from wait_for_figures.
 */
#include "views/treemap/listing_source.h"

#include "platform/cp437.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "treefile/tree_file.h"
#include "treefile/tree_file_source.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <utility>

// The least values start at 0, so they only leave it when a field is negative.
void ListingFigures::add(const Directory& directory, Measure measure, int prefix) {
    own = std::max(own, directory.own(measure));
    least_own = std::min(least_own, directory.own(measure));
    cumulative = std::max(cumulative, directory.cumulative(measure));
    files = std::max(files, directory.file_count);
    least_files = std::min(least_files, directory.file_count);
    subtree = std::max(subtree, directory.subtree_count);
    deepest_prefix = std::max(deepest_prefix, prefix);
}

int shown_prefix(const Directory& directory) {
    return directory.encoding == NameEncoding::utf8 ? directory.tree_prefix
                                                    : tree_prefix_length(directory.tree_line);
}

namespace {

/// The figures a scan's root gives at once: the cumulative columns hold no figure above the
/// root's.
ListingFigures root_figures(DirectorySource& source, Measure measure) {
    ListingFigures figures;
    source.read_one(0, [&](const Directory& root) { figures.add(root, measure, 0); });
    return figures;
}

// Raises the root's figures to the scan's maxima. A depth of 5 gives a prefix of 10; the
// cumulative size and the subtree count stay the root's.
ListingFigures with_widest(ListingFigures figures, const ScanWidest& widest, Measure measure) {
    figures.own =
        std::max(figures.own, measure == Measure::disk ? widest.own_disk : widest.own_apparent);
    figures.files = std::max(figures.files, widest.files);
    // Two glyph bytes a level.
    figures.deepest_prefix = std::max(figures.deepest_prefix, 2 * widest.depth);
    return figures;
}

} // namespace

ListingSource::ListingSource(char drive_letter, int64_t count, std::optional<DatabaseView> view,
                             Measure measure, int64_t found_at_once)
    : drive_(drive_letter), count_(count), view_(std::move(view)), measure_(measure) {
    if (view_) {
        // The scan's own count replaces the one passed in.
        count_ = view_->directories->count();
        figures_ = root_figures(*view_->directories, this->measure());
        if (count_ <= found_at_once) {
            std::string problem;
            if (const std::optional<ScanWidest> widest = widest_directory_figures(
                    *view_->database, view_->directories->scan().id, problem)) {
                figures_ = with_widest(figures_, *widest, this->measure());
            }
            // Ready even when the query gave nothing; the root's figures then stand.
            ready_ = true;
        }
        return;
    }
    if (count_ <= found_at_once) {
        read(0, count_, [&](int64_t, const Directory& directory) {
            figures_.add(directory, Measure::apparent, shown_prefix(directory));
            return true;
        });
        ready_ = true;
    } else {
        TreeFile file;
        // Unlike in read, a tree file that cannot be opened does not end the program here: the
        // figures just stay zero.
        if (file.open(drive_, true) == io::ok) {
            TreeFileSource source(file);
            figures_ = root_figures(source, Measure::apparent);
        }
    }
}

ListingSource::~ListingSource() {
    // The flag must be set before the join, so that a tree file pass ends at its next directory.
    // The join itself is required, since destroying a joinable std::thread terminates the program.
    stop_ = true;
    if (finder_.joinable()) {
        finder_.join();
    }
}

int ListingSource::read(int64_t first, int64_t end, const DirectorySource::Visit& visit) {
    if (view_) {
        return view_->directories->read(first, end, visit);
    }
    TreeFile file;
    const int code = file.open(drive_, true);
    if (code != io::ok) {
        run_time_error(code);
    }
    TreeFileSource source(file);
    const int read = source.read(first, end, visit);
    file.close();
    return read;
}

std::string ListingSource::shown_path(int64_t k) {
    if (view_) {
        return view_->directories->shown_path(k);
    }
    std::string path;
    // If the read delivers nothing, path stays empty. The tree file's path is in code page 437 and
    // is converted here.
    read(k, k + 1, [&](int64_t, const Directory& directory) {
        path = utf8_from_cp437(directory.path);
        return true;
    });
    return path;
}

void ListingSource::find_figures(QObject* context, std::function<void()> on_ready) {
    // finder_ stays joinable after its work is done, until it is joined, so a second call starts
    // nothing and its on_ready is never run.
    if (ready_ || finder_.joinable()) {
        return;
    }
    // The thread reads through a connection of its own: a connection serves one thread at a
    // time, and the window's goes on reading rows meanwhile.
    const std::string path = view_ ? view_->database->path() : std::string();
    const int64_t scan = view_ ? view_->directories->scan().id : 0;
    const Measure measure = this->measure();
    const ListingFigures root = figures_;
    // The tree file is opened here, where the drive map is read, and only read on the thread.
    std::shared_ptr<TreeFile> tree;
    if (!view_) {
        tree = std::make_shared<TreeFile>();
        if (tree->open(drive_, true) != io::ok) {
            // Without a tree file the thread still reports back, with the root's figures as the
            // result.
            tree.reset();
        }
    }
    finder_ = std::thread(
        [this, path, scan, measure, root, tree, context, on_ready = std::move(on_ready)]() mutable {
            ListingFigures figures = root;
            if (!path.empty()) {
                std::string problem;
                if (std::unique_ptr<ScanDatabase> database =
                        ScanDatabase::open_for_reading(path, problem)) {
                    if (const std::optional<ScanWidest> widest =
                            widest_directory_figures(*database, scan, problem)) {
                        figures = with_widest(root, *widest, measure);
                    }
                }
            } else if (tree) {
                TreeFileSource source(*tree);
                source.read(0, count_, [&](int64_t, const Directory& directory) {
                    figures.add(directory, Measure::apparent, shown_prefix(directory));
                    // Ends the pass early once the destructor has set the flag.
                    return !stop_;
                });
                tree->close();
            }
            // No call is posted for a source that is being destroyed.
            if (stop_) {
                return;
            }
            {
                const std::lock_guard<std::mutex> lock(found_mutex_);
                found_ = figures;
            }
            // The context owns this source and joins the thread before it goes, so it is alive
            // here; the call is dropped if it goes before the call runs.
            QMetaObject::invokeMethod(
                context,
                [this, on_ready = std::move(on_ready)] {
                    take_found();
                    if (on_ready) {
                        on_ready();
                    }
                },
                Qt::QueuedConnection);
        });
}

void ListingSource::take_found() {
    // wait_for_figures may have taken the result before the queued call arrives; the second call
    // then changes nothing, though on_ready still runs.
    if (ready_) {
        return;
    }
    const std::lock_guard<std::mutex> lock(found_mutex_);
    if (found_) {
        figures_ = *found_;
        ready_ = true;
    }
}

void ListingSource::wait_for_figures() {
    // Once joined, the finder has stored its result, so take_found need not wait for the queued
    // call. If no search was started, nothing changes.
    if (finder_.joinable()) {
        finder_.join();
    }
    take_found();
}
