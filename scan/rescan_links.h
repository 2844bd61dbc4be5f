#pragma once

#include "db/scan_reader.h"
#include "scan/dir_totals.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

/// The files with several links that an update of one subtree has to count again. A scan
/// counts such a file once, in the first directory of its pre-order that holds one of its
/// names, and notes every name (linked_name). An update walks the subtree alone: the names
/// outside it come from the base scan's notes, the files as they are now from the walk, and the
/// rows outside the subtree are recorded again with every name in them counted and listed as a
/// linked name, so that the recording counts each file where a full scan now would. A file whose
/// size changed through a name inside the subtree changes the rows and the tree file records of
/// its names outside too.
class RescanLinks {
  public:
    /// names: every linked name of the base scan; its rows first to end − 1 are the subtree's.
    RescanLinks(std::vector<LinkedName> names, int64_t first, int64_t end);

    /// Notes the linked files of one directory of the walk (its OwnFigures::linked()).
    void walked(const std::vector<LinkedFile>& files);

    /// After the walk: false when a file the walk found has more links than the names the walk
    /// and the base scan know of (a name made outside the subtree since, or a file the base scan
    /// counted as having one name): where it counts, only a scan of the whole drive can tell.
    bool placed() const;

    /// The figures of row (directory old_index of the base scan, outside the subtree) as the walk
    /// would give them now: every name counted, the linked names listed, with the figures the
    /// walk found for files it met, and the linked names offered for the largest files.
    void fill(int64_t old_index, const ScannedDirectory& row, OwnFigures& figures) const;

    /// True when name, in directory old_index of the base scan, is a linked name that fill
    /// offers for the largest files already.
    bool offers(int64_t old_index, const std::string& name) const;

    /// The change of the apparent bytes of every name in each directory outside the subtree (by
    /// index in the base scan), where the walk found a file of several links at another size:
    /// the tree file counts every name.
    std::map<int64_t, int64_t> apparent_changes() const;

  private:
    using FileId = std::pair<uint64_t, uint64_t>;
    struct Now {
        int64_t apparent = 0;
        int64_t disk = 0;
        int64_t mtime = 0;
        uint64_t links = 0;
        int64_t names = 0; ///< names the walk met
    };
    struct Noted {
        std::vector<size_t> names; ///< into names_
        int64_t first_dir = -1;    ///< where the base scan counted it
        int64_t inside = 0;        ///< names in the subtree
        uint64_t links = 0;        ///< st_nlink as the base scan saw it
    };

    bool is_inside(int64_t dir) const { return dir >= first_ && dir < end_; }

    std::vector<LinkedName> names_;
    int64_t first_;
    int64_t end_;
    std::map<FileId, Noted> noted_;
    std::map<int64_t, std::vector<size_t>> by_dir_; ///< names outside the subtree
    std::map<FileId, Now> now_;
};
