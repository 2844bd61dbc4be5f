/*
 * Works out how files with several links count in directories outside a subtree that is being
 * walked again. The constructor indexes the base scan's names by file and, outside the subtree, by
 * directory. walked() then gathers the files as they are now, and it must have received the whole
 * walk before placed(), fill() or apparent_changes() can give their final answers. Device and
 * inode together identify a file in both sets, noted_ and now_.
 */
#include "scan/rescan_links.h"

#include "platform/dir_search.h"
#include "platform/saturating_sum.h"

#include <algorithm>

RescanLinks::RescanLinks(std::vector<LinkedName> names, int64_t first, int64_t end)
    : names_(std::move(names)), first_(first), end_(end) {
    for (size_t i = 0; i < names_.size(); ++i) {
        const LinkedName& name = names_[i];
        Noted& noted = noted_[FileId{name.device, name.inode}];
        noted.names.push_back(i);
        noted.links = std::max(noted.links, name.links);
        // The lowest index is the first directory in pre-order. Names inside the subtree take
        // part, so first_dir may lie there, and then no row outside has counted the file yet.
        if (noted.first_dir < 0 || name.directory < noted.first_dir) {
            noted.first_dir = name.directory;
        }
        if (is_inside(name.directory)) {
            ++noted.inside;
        } else {
            by_dir_[name.directory].push_back(i);
        }
    }
}

// Each call adds to the names met, so a directory must be handed in once only. The other figures
// are simply those of the name met last.
void RescanLinks::walked(const std::vector<LinkedFile>& files) {
    for (const LinkedFile& file : files) {
        Now& now = now_[FileId{file.device, file.inode}];
        now.apparent = file.apparent;
        now.disk = file.disk;
        now.mtime = file.mtime;
        now.links = file.links;
        ++now.names;
    }
}

bool RescanLinks::placed() const {
    for (const auto& [id, now] : now_) {
        const auto noted = noted_.find(id);
        uint64_t known = static_cast<uint64_t>(now.names);
        if (noted != noted_.end()) {
            const auto total = static_cast<uint64_t>(noted->second.names.size());
            // Links the base scan saw beyond the names it noted. With 4 links, 3 names and 1 of
            // them inside, off_drive is 1; if the walk now meets 2 names, known is 2 + 2 + 1 = 5,
            // so 5 links pass and 6 do not. The comparison keeps the unsigned subtraction from
            // wrapping.
            const uint64_t off_drive =
                noted->second.links > total ? noted->second.links - total : 0;
            known += total - static_cast<uint64_t>(noted->second.inside) + off_drive;
        }
        if (now.links > known) {
            return false;
        }
    }
    return true;
}

void RescanLinks::fill(int64_t old_index, const ScannedDirectory& row, OwnFigures& figures) const {
    figures.apparent = row.own_apparent;
    figures.disk = row.own_disk;
    figures.files = row.files;
    figures.newest_mtime = row.newest_mtime;
    const auto here = by_dir_.find(old_index);
    if (here == by_dir_.end()) {
        return;
    }
    std::vector<FileCandidate> offered;
    // The names of each file already counted in this row: the base scan counted one of them
    // here when this is its first directory.
    std::map<FileId, int64_t> counted_here;
    for (const size_t i : here->second) {
        const LinkedName& name = names_[i];
        const FileId id{name.device, name.inode};
        // The constructor made an entry for every name, so at() finds one.
        const Noted& noted = noted_.at(id);
        // Only the first name met in the file's first directory is skipped. A file of 100 bytes
        // with two names there stands in the row as 100 bytes and one file, and leaves as 200
        // bytes and two files.
        if (noted.first_dir == old_index && counted_here[id]++ == 0) {
            // Counted in the row's figures already.
        } else {
            figures.apparent = add_saturated(figures.apparent, name.apparent);
            figures.disk = add_saturated(figures.disk, name.disk);
            ++figures.files;
        }
        LinkedFile file{name.device, name.inode, name.apparent, name.disk,
                        name.name,   name.links, name.mtime};
        if (const auto now = now_.find(id); now != now_.end()) {
            // By now the base size is in the figures once for this name, so just the difference is
            // added: 60 when the file grew from 100 to 160 bytes.
            figures.apparent =
                add_saturated(figures.apparent, now->second.apparent - name.apparent);
            figures.disk = add_saturated(figures.disk, now->second.disk - name.disk);
            file.apparent = now->second.apparent;
            file.disk = now->second.disk;
            file.mtime = now->second.mtime;
            file.links = now->second.links;
            figures.newest_mtime = std::max(figures.newest_mtime, file.mtime);
        } else if (noted.inside > 0) {
            // Its names in the subtree are gone.
            const auto inside = static_cast<uint64_t>(noted.inside);
            // The walk did not meet the file, so its links inside are taken off: 3 links with 1
            // inside leave 2. The result stays at 1 or more, as the name here still exists.
            file.links = file.links > inside ? file.links - inside : 1;
        }
        const bool still_linked = file.links > 1;
        // Built before the file is moved into linked below, which gives its name away. A file down
        // to one link is still offered but no longer listed as linked.
        offered.push_back(FileCandidate{file.native_name, file.apparent, file.disk, file.mtime,
                                        still_linked, file.device, file.inode});
        if (still_linked) {
            figures.extras().linked.push_back(std::move(file));
        }
    }
    // Only the names offered here are sorted; they go behind whatever candidates the figures
    // already hold.
    std::sort(offered.begin(), offered.end(), [](const FileCandidate& a, const FileCandidate& b) {
        return native_name_order(a.native_name, b.native_name);
    });
    std::vector<FileCandidate>& candidates = figures.extras().candidates;
    std::move(offered.begin(), offered.end(), std::back_inserter(candidates));
}

bool RescanLinks::offers(int64_t old_index, const std::string& name) const {
    const auto here = by_dir_.find(old_index);
    return here != by_dir_.end() && std::any_of(here->second.begin(), here->second.end(),
                                                [&](size_t i) { return names_[i].name == name; });
}

std::map<int64_t, int64_t> RescanLinks::apparent_changes() const {
    std::map<int64_t, int64_t> changes;
    for (const auto& [dir, names] : by_dir_) {
        for (const size_t i : names) {
            const LinkedName& name = names_[i];
            const auto now = now_.find(FileId{name.device, name.inode});
            if (now != now_.end() && now->second.apparent != name.apparent) {
                // Added once for each name, so two names of one file in a directory count its
                // change twice. Files the walk did not meet or found at the same size add nothing.
                changes[dir] += now->second.apparent - name.apparent;
            }
        }
    }
    return changes;
}
