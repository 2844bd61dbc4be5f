#pragma once

#include "scan/database_view.h"
#include "treefile/directory_source.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class QObject;

/// The widest figures of a listing, which the column widths are made from: the largest own size,
/// cumulative size, file count and subtree count in the listing's measure, and the most glyph
/// cells before any name.
struct ListingFigures {
    int64_t own = 0;
    int64_t cumulative = 0;
    int64_t files = 0;
    int64_t subtree = 0;
    /// The smallest of each (a damaged tree file may hold negative fields).
    int64_t least_own = 0;
    int64_t least_files = 0;
    int deepest_prefix = 0;

    /// Takes in one directory shown with the given prefix.
    void add(const Directory& directory, Measure measure, int prefix);
};

/// Glyph cells before a directory's name: the tree file's prefix rule for its lines (a name that
/// begins with a byte above 0xB2 loses it to the prefix), the exact glyph count for UTF-8 lines.
int shown_prefix(const Directory& directory);

/// What the tree map lists: the drive's newest complete database scan when the view found one,
/// kept open for the listing's life, otherwise the drive's tree file, reopened for every read.
///
/// The widest figures are known once the whole listing has been read. A listing of up to
/// background_threshold directories is read at construction; a larger one on a thread of its
/// own (with its own tree file or database connection) while the window already shows the rows
/// it needs: figures() then holds the root's figures only and ready() is false until the result
/// is in. The thread stops early when the source goes (a database query runs to its end).
class ListingSource {
  public:
    static constexpr int64_t background_threshold = 100000;

    /// The tree file of drive_letter, `count` records (counted by the caller); or the scan of
    /// `view` when it holds one. measure is what the user chose; a tree file has apparent sizes
    /// only. found_at_once: the most directories whose widest figures are found during
    /// construction; a larger listing has them found in the background.
    ListingSource(char drive_letter, int64_t count, std::optional<DatabaseView> view,
                  Measure measure, int64_t found_at_once = background_threshold);
    ~ListingSource();
    ListingSource(const ListingSource&) = delete;
    ListingSource& operator=(const ListingSource&) = delete;

    char drive() const { return drive_; }
    int64_t count() const { return count_; }
    bool from_database() const { return view_.has_value(); }
    /// The measure the user chose.
    Measure chosen_measure() const { return measure_; }
    /// The measure the figures are in: disk only from a database scan.
    Measure measure() const { return from_database() ? measure_ : Measure::apparent; }

    /// Hands directories first to end − 1 to visit; the codes of DirectorySource::read. A tree
    /// file that cannot be opened ends the program with the run time's error report.
    int read(int64_t first, int64_t end, const DirectorySource::Visit& visit);
    /// Directory k's whole path as shown, in UTF-8 ("C:\WINDOWS\SYSTEM" from a tree file,
    /// "/home/ann/src" from the database); empty when k cannot be read.
    std::string shown_path(int64_t k);

    const ListingFigures& figures() const { return figures_; }
    bool ready() const { return ready_; }
    /// Starts finding the figures in the background when they are not known yet; on_ready
    /// runs on context's thread once they are (never after context is gone).
    void find_figures(QObject* context, std::function<void()> on_ready);
    /// Waits for the background search, if any, and takes its result.
    void wait_for_figures();

  private:
    void take_found();

    char drive_;
    int64_t count_;
    std::optional<DatabaseView> view_;
    Measure measure_;
    ListingFigures figures_;
    bool ready_ = false;
    std::thread finder_;
    std::atomic<bool> stop_{false};
    std::mutex found_mutex_;
    std::optional<ListingFigures> found_;
};
