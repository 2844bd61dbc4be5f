#pragma once

#include "db/scan_database.h"
#include "db/scan_reader.h"
#include "platform/directory_vocabulary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// The figures of one directory that a comparison weighs, or their change between two scans.
struct GrowthFigures {
    int64_t own_apparent = 0;
    int64_t own_disk = 0;
    /// Its own non-directory entries and its subdirectories.
    int64_t files = 0;
    int64_t subdirs = 0;
    /// The whole subtree: bytes, files and directories (itself included).
    int64_t cum_apparent = 0;
    int64_t cum_disk = 0;
    int64_t cum_files = 0;
    int64_t cum_dirs = 0;

    bool operator==(const GrowthFigures&) const = default;
};

/// How a directory differs between the older and the newer scan.
enum class GrowthKind {
    changed, ///< in both scans, with some figure changed
    added,   ///< only in the newer scan: everything it holds is growth
    removed, ///< only in the older scan: everything it held is shrinkage
};

/// One directory that differs. A renamed directory is one removed and one added.
struct DirectoryChange {
    /// Its place in the newer scan's pre-order (−1 when removed) and in the older's (−1 when
    /// added).
    int32_t newer = -1;
    int32_t older = -1;
    GrowthKind kind() const {
        return older < 0   ? GrowthKind::added
               : newer < 0 ? GrowthKind::removed
                           : GrowthKind::changed;
    }
};

/// Two complete scans of one drive compared directory by directory, matched by their native
/// paths from the root (exact bytes). Every directory whose figures differ, or that is in one
/// scan only, is listed once; those in both with the same figures are not.
class ScanComparison {
  public:
    const ScanSummary& older() const { return older_; }
    const ScanSummary& newer() const { return newer_; }
    Measure measure() const { return measure_; }

    /// The directories that differ, largest absolute change of the measure's cumulative bytes
    /// first; equal changes with growth before shrinkage, then in the newer scan's pre-order,
    /// removed directories last in the older scan's.
    const std::vector<DirectoryChange>& changes() const { return changes_; }

    /// newer − older, a side the directory is missing from counting as all zero.
    GrowthFigures change_of(const DirectoryChange& change) const;
    /// The measure's cumulative and own bytes of change_of.
    int64_t cumulative_change(const DirectoryChange& change) const;
    int64_t own_change(const DirectoryChange& change) const;

    /// The directory's whole path, as names are shown (UTF-8, U+FFFD for what is not): the
    /// root's path, then the names down to it joined with '/'.
    std::string path_of(const DirectoryChange& change) const;
    /// Its name alone (the root's path for the root).
    std::string name_of(const DirectoryChange& change) const;

    /// The whole drive's change (the roots'), in both scans always.
    GrowthFigures total_change() const;

    /// Empty when both scans were made with the same options; otherwise one sentence that
    /// names the options that differ and says that the scans are compared on what both hold.
    /// When the scans left out different patterns (their "exclude"), a sentence says so, with
    /// both lists: "The two scans excluded different directories: none, then "*.o"; what only
    /// one left out shows as a change." One line either way.
    const std::string& options_note() const { return options_note_; }

    /// Directories of the newer and of the older scan.
    int32_t newer_count() const { return newer_tree_.size(); }
    int32_t older_count() const { return older_tree_.size(); }
    /// The older scan's directory that directory k of the newer scan matched; −1 for an added
    /// one.
    int32_t older_match(int32_t k) const { return match_[static_cast<size_t>(k)]; }
    /// Directory j's parent in the older scan's pre-order; −1 for the root.
    int32_t older_parent(int32_t j) const { return older_tree_.parent[static_cast<size_t>(j)]; }
    /// Directory k's parent in the newer scan's pre-order; −1 for the root.
    int32_t newer_parent(int32_t k) const { return newer_tree_.parent[static_cast<size_t>(k)]; }
    /// The figures of directory k of the newer scan and of directory j of the older.
    const GrowthFigures& newer_figures(int32_t k) const {
        return newer_tree_.figures[static_cast<size_t>(k)];
    }
    const GrowthFigures& older_figures(int32_t j) const {
        return older_tree_.figures[static_cast<size_t>(j)];
    }

  private:
    friend std::optional<ScanComparison> compare_scans(ScanDatabase&, int64_t, int64_t, Measure,
                                                       std::string&);

    /// One scan's directories in pre-order, as much as the comparison needs of them.
    struct Tree {
        std::vector<int32_t> parent;
        /// Name k is names[name_at[k], name_at[k + 1]).
        std::vector<size_t> name_at;
        std::string names;
        std::vector<GrowthFigures> figures;
        std::string root;

        int32_t size() const { return static_cast<int32_t>(parent.size()); }
        std::string_view name(int32_t k) const {
            return std::string_view(names).substr(name_at[k], name_at[k + 1] - name_at[k]);
        }
    };
    static std::string path_in(const Tree& tree, int32_t k);

    ScanSummary older_;
    ScanSummary newer_;
    Measure measure_ = Measure::apparent;
    Tree older_tree_;
    Tree newer_tree_;
    std::vector<DirectoryChange> changes_;
    /// Newer directory → its older match, −1 for none.
    std::vector<int32_t> match_;
    std::string options_note_;
};

/// Compares the complete scans older and newer of one drive. Returns nothing and sets error
/// when either is not a complete scan in the database, when they are scans of different drives
/// (another letter or another root: such scans are never compared), when older did not end
/// before newer, or when the database cannot be read. Holds both scans in memory while it
/// lives (about 100 bytes per directory of each, names included).
std::optional<ScanComparison> compare_scans(ScanDatabase& database, int64_t older, int64_t newer,
                                            Measure measure, std::string& error);

/// The growth of a drive over the scans the database keeps of it.
struct GrowthRate {
    /// The scans it is drawn from, and when the oldest and newest of them ended.
    int scans = 0;
    int64_t since_ns = 0;
    int64_t until_ns = 0;
    /// Bytes a day: the least-squares slope of the drive's totals over the scans' end times.
    double apparent_per_day = 0;
    double disk_per_day = 0;
    /// When the drive is growing on disk, its free bytes are known and the scans span at least
    /// a day (a rate drawn from minutes says nothing of weeks): the estimated time at which the
    /// free bytes would be gone at that rate, counted from now_ns.
    std::optional<int64_t> full_ns;
};

/// The growth rate from the complete scans of one drive (any order), its live scan left out
/// (its time is that of its last change, not of a scan); nothing with fewer than three such
/// scans or when they all ended at the same time. free_bytes < 0: not known.
std::optional<GrowthRate> growth_rate(const std::vector<ScanSummary>& scans, int64_t free_bytes,
                                      int64_t now_ns);

/// A change as the user reads it: its sign, then its digits in groups of three ("+1,234,567",
/// "-89,000"); "0" for none.
std::string signed_figure(int64_t value);
