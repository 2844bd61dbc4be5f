/*
 * Builds the directory tree of a mounted ext4 drive from its inode tables and directory blocks, in
 * the form that a walk of the live tree would give. read_drive_tables finds the mount and its
 * block device, then brackets each read between two looks at the journal's commit count and the
 * root's state. read_image_tree does the read, on one thread or by sharing subtrees among several,
 * each with a TreeReader and an Ext4Image of its own. The directories come out in pre-order, and
 * hand_tables_to passes them to a WalkSink in that order. A failure empties the output and leaves
 * one reason, which read_drive_tables returns as the fallback.
 */
#include "scan/ext4_tables.h"

#include "db/scan_writer.h"
#include "platform/dir_search.h"
#include "platform/file_replacement.h"
#include "platform/mount_table.h"
#include "platform/saturating_sum.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <mutex>
#include <queue>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

namespace {

// An empty dir stands for the root, so paths have no leading slash: "" and "usr" give "usr", "usr"
// and "lib" give "usr/lib". The mounted paths are cut to the same form, and the two are compared
// as plain strings.
std::string path_below(const std::string& dir, std::string_view name) {
    return dir.empty() ? std::string(name) : dir + "/" + std::string(name);
}

// Read and search for everyone: nothing but a refusal of the system can make it unreadable.
constexpr uint32_t open_to_all = S_IRUSR | S_IXUSR | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;

// The walk of the tables, in the walk's own order and with its figures: the same listings
// (names in listing order, the same DOS names), the same folding of directories too deep for
// a record into their recorded ancestor, the same rows for the database.
class TreeReader {
  public:
    // image, request and out are held by reference and live by pointer, so they must outlive the
    // reader. With live null, no mounts are looked for and no permission is asked about.
    TreeReader(Ext4Image& image, const TablesRequest& request, uint64_t device,
               const LiveTree* live, std::deque<TablesDirectory>& out)
        : image_(image), request_(request), device_(device), live_(live), out_(out) {}

  private:
    // A subdirectory as the walk's listing keeps it, with its inode.
    struct Sub {
        std::string native;
        // The bare DOS name, not a path; visit_one puts the parent's path before it.
        std::string dos;
        std::string relative;
        ListedDir self;
        // The inode in this image. It stays set for a mount point too, whose self.inode is made 0.
        uint32_t ino = 0;
    };

    // An entry that is not a directory: symbolic links, sockets and devices come here as well as
    // regular files.
    struct File {
        std::string native;
        InodeFacts facts;
        uint32_t ino = 0;
    };

    // Keeps the first reason, so a later failure on the way out cannot hide the cause. Returning
    // false lets callers write return fail(...).
    bool fail(std::string reason) {
        if (reason_.empty()) {
            reason_ = std::move(reason);
        }
        return false;
    }

    // The rule takes the directory and the name apart, both relative to the root; without a rule
    // nothing is excluded.
    bool excluded(const std::string& relative_dir, std::string_view name) const {
        return request_.exclusion != nullptr && request_.exclusion->excludes(relative_dir, name);
    }

    // Whether the process may list the directory, as the walk would find.
    bool may_list(const ListedDir& self, const std::string& relative) {
        // The mode is tested first to spare a system call: 0755 holds all the bits of 0555 and
        // passes, while 0750 lacks the last two and the system is asked. A refusal ends the whole
        // read, because the tables would show contents that the walk counts as empty.
        if (live_ == nullptr || (self.mode & open_to_all) == open_to_all ||
            live_->may_list(relative)) {
            return true;
        }
        return fail("the process may not read the directory " +
                    (relative.empty() ? std::string("at the root") : relative) +
                    ", which the walk counts as empty");
    }

    // One listing of directory ino at relative: its files (listing order) and its subdirectories
    // (listing order, with DOS names).
    bool listing(uint32_t ino, const std::string& relative, std::vector<File>& files,
                 std::vector<Sub>& subs) {
        // A directory has one place in a tree, so a second meeting means the tables are
        // inconsistent. Stopping here also keeps a directory that contains its own ancestor from
        // being followed forever.
        if (!listed_.insert(ino).second) {
            return fail("directory inode " + std::to_string(ino) + " is met twice");
        }
        // The callback runs at every 1024th listing. The counter moves only when there is a
        // callback, since && stops before the increment otherwise.
        if (request_.now_and_then && ++listings_ % 1024 == 0) {
            request_.now_and_then();
        }
        std::vector<DirEntry> entries;
        // Asked once per directory, so that directories without mounts build no path for each
        // entry.
        const bool mounts_here = live_ != nullptr && live_->mounts_in(relative);
        std::string why;
        // The names first, then their inodes in the order of the tables, which keeps the
        // inodes that share a table block together.
        std::vector<std::pair<uint32_t, std::string>> raw;
        if (!image_.list(
                ino, [&](std::string_view name, uint32_t child) { raw.emplace_back(child, name); },
                why)) {
            return fail(why);
        }
        std::sort(raw.begin(), raw.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        entries.reserve(raw.size());
        for (auto& [child, name] : raw) {
            InodeFacts facts;
            if (!image_.facts(child, facts, why)) {
                return fail(why);
            }
            const bool directory = S_ISDIR(facts.mode);
            // The tables hold the directory a mount covers, not what is mounted there. mounted_on
            // also notes the path as met, which first_not_met relies on afterwards.
            const bool mounted = mounts_here && live_->mounted_on(path_below(relative, name));
            if (mounted && !directory) {
                return fail("something is mounted on the file " + path_below(relative, name));
            }
            // Replaces the covered directory's facts with those of the mounted root, which is what
            // a walk would see at this path.
            if (mounted && !live_->mount_facts(path_below(relative, name), facts)) {
                return fail("the mount point " + path_below(relative, name) +
                            " cannot be examined");
            }
            // Excluded files vanish here and reach no total. Excluded directories stay, because
            // they are marked further down and may get a row with a flag.
            if (!directory && excluded(relative, name)) {
                continue;
            }
            DirEntry& entry = entries.emplace_back();
            // name is empty after this move; whatever follows must use entry.native_name.
            entry.native_name = std::move(name);
            entry.attr = attribute_of_mode(entry.native_name, facts.mode);
            // A directory's apparent size is left at 0, so the length of its own blocks never
            // counts as file bytes.
            entry.size = directory ? 0 : facts.size;
            entry.mount_point = mounted;
            entry.disk = facts.disk;
            entry.mtime = facts.mtime;
            entry.device = device_;
            entry.inode = child;
            entry.links = facts.links;
            entry.mode = facts.mode;
        }
        // The inode of each entry goes with it through the sort.
        std::vector<DirEntry>& sorted = entries;
        // Sorts the entries and fills entry.name, which nothing above sets. Files and directories
        // go through together and are split only afterwards, so both lists keep the listing order.
        name_in_listing_order(sorted);
        for (DirEntry& entry : sorted) {
            if (S_ISDIR(entry.mode)) {
                Sub& sub = subs.emplace_back();
                sub.native = entry.native_name;
                sub.dos = std::move(entry.name);
                sub.relative = path_below(relative, sub.native);
                sub.ino = static_cast<uint32_t>(entry.inode);
                sub.self.attr = entry.attr;
                sub.self.mount_point = entry.mount_point;
                // Needs entry.native_name, which is why sub.native was copied from it and not
                // moved.
                sub.self.excluded = excluded(relative, entry.native_name);
                sub.self.disk = entry.disk;
                sub.self.mtime = entry.mtime;
                // A mount point gets device 0 here and inode 0 below: the inode number in the
                // tables belongs to the covered directory and would misname what is mounted on it.
                sub.self.device = entry.mount_point ? 0 : device_;
                sub.self.inode = sub.ino;
                sub.self.mode = entry.mode;
                if (entry.mount_point) {
                    sub.self.inode = 0;
                }
            } else {
                File& file = files.emplace_back();
                file.native = std::move(entry.native_name);
                file.facts.mode = entry.mode;
                file.facts.links = entry.links;
                file.facts.size = entry.size;
                file.facts.disk = entry.disk;
                file.facts.mtime = entry.mtime;
                file.ino = static_cast<uint32_t>(entry.inode);
            }
        }
        return true;
    }

    // The candidates for the largest files are only those above the smallest of the largest
    // kept so far by files the database is sure to have been offered (of one name, not the tree
    // file): it keeps none of at most that size, whatever comes later.
    int64_t least_wanted() const {
        // take_files skips sizes up to this value, so −1 lets even empty files through. If three
        // were kept and largest_ held 900, 500 and 400, the answer would be 400: a file of 400 is
        // dropped, one of 401 is still a candidate.
        return !sift_ || largest_.size() < ScanWriter::largest_files_kept ? -1 : largest_.top();
    }
    // Raises the bar for later listings. A file that the database might not count by itself must
    // not raise it, or a true candidate below it would be lost; hence the files passed over here.
    void note_largest(const std::vector<File>& files) {
        for (const File& file : files) {
            if (file.facts.links > 1 || file.native == request_.tree_file_name ||
                is_replacement_name(file.native, request_.tree_file_name)) {
                continue;
            }
            // The queue has its smallest size on top. With three kept, 400, 500 and 900, a file of
            // 600 pushes out 400 and the bar becomes 500.
            if (largest_.size() < ScanWriter::largest_files_kept) {
                largest_.push(file.facts.size);
            } else if (file.facts.size > largest_.top()) {
                largest_.pop();
                largest_.push(file.facts.size);
            }
        }
    }

    // Larger first; at equal size the name that sorts first wins, so the choice does not depend on
    // the order of arrival. Given to the heap functions as their "less", it puts the lowest-ranked
    // candidate at the front.
    static bool ranks_above(const FileCandidate& a, const FileCandidate& b) {
        return a.apparent != b.apparent ? a.apparent > b.apparent : a.native_name < b.native_name;
    }

    // The sums of one listing's files, into the totals of the recorded directory and the row.
    void take_files(const std::vector<File>& files, TablesDirectory& into, OwnFigures* own) {
        // A heap of this listing's best files of one name, never more than largest_files_kept.
        std::vector<FileCandidate> best;
        // Taken once, before the loop: files of this listing do not raise the bar for each other,
        // as best already limits them.
        const int64_t least = least_wanted();
        for (const File& file : files) {
            into.own_bytes = add_saturated(into.own_bytes, file.facts.size);
            ++into.files;
            // Without a row, only the recorded directory's byte and file totals are wanted.
            if (own == nullptr) {
                continue;
            }
            own->newest_mtime = std::max(own->newest_mtime, file.facts.mtime);
            own->apparent = add_saturated(own->apparent, file.facts.size);
            own->disk = add_saturated(own->disk, file.facts.disk);
            ++own->files;
            const bool linked = file.facts.links > 1;
            // A file of several names is noted whatever its size, with the device and inode by
            // which its other names can be matched.
            if (linked) {
                own->extras().linked.push_back(LinkedFile{device_, file.ino, file.facts.size,
                                                          file.facts.disk, file.native,
                                                          file.facts.links, file.facts.mtime});
            }
            if (file.facts.size <= least) {
                continue;
            }
            FileCandidate candidate{file.native, file.facts.size, file.facts.disk, file.facts.mtime,
                                    linked,      device_,         file.ino};
            // Linked files bypass the heap, so they neither use up its places nor push out a file
            // of one name.
            if (linked) {
                own->extras().candidates.push_back(std::move(candidate));
                continue;
            }
            // When the heap is full, the newcomer must outrank its front. With room for two and
            // sizes 10, 30, 20 arriving, 20 replaces 10, and 30 and 20 remain.
            if (best.size() == ScanWriter::largest_files_kept) {
                if (!ranks_above(candidate, best.front())) {
                    continue;
                }
                std::pop_heap(best.begin(), best.end(), ranks_above);
                best.pop_back();
            }
            best.push_back(std::move(candidate));
            std::push_heap(best.begin(), best.end(), ranks_above);
        }
        // Heap order means nothing to a reader and the linked files were put in first, so both
        // groups are merged and sorted by name. extras() is left alone when there is nothing to
        // put in it.
        if (own != nullptr && (!best.empty() || !own->candidates().empty())) {
            std::vector<FileCandidate>& candidates = own->extras().candidates;
            std::move(best.begin(), best.end(), std::back_inserter(candidates));
            std::sort(candidates.begin(), candidates.end(),
                      [](const FileCandidate& a, const FileCandidate& b) {
                          return native_name_order(a.native_name, b.native_name);
                      });
        }
        // Comes after the candidates were chosen, so that the bar rises for the listings that
        // follow and not for this one.
        if (own != nullptr) {
            note_largest(files);
        }
    }

    // Adds a row that starts with the directory's own blocks and time; take_files then adds the
    // files to it. The reference holds only until into.own grows again.
    static OwnFigures& begin_own(TablesDirectory& into, int depth, const std::string& name,
                                 uint8_t attr, const ListedDir& self) {
        OwnFigures& own = into.own.emplace_back();
        own.depth = depth;
        // The name is empty for the row of the recorded directory itself, at depth 0.
        if (!name.empty()) {
            own.extras().native_name = name;
        }
        own.attr = attr;
        own.disk = self.disk;
        own.newest_mtime = self.mtime;
        own.device = self.device;
        own.inode = self.inode;
        return own;
    }

    // Lists one directory into the totals and, when recording, into the row begun at depth.
    bool list_into(uint32_t ino, const ListedDir& self, TablesDirectory& into, int depth,
                   const std::string& name, uint8_t attr, const std::string& relative,
                   std::vector<Sub>& subs) {
        std::vector<File> files;
        if (!listing(ino, relative, files, subs)) {
            return false;
        }
        // Taken before begin_own adds the row, so it is the new row's index; when not recording it
        // is not used. The listing comes first, so a directory that fails to list leaves no row
        // behind.
        const size_t row = into.own.size();
        if (request_.recording) {
            begin_own(into, depth, name, attr, self);
        }
        take_files(files, into, request_.recording ? &into.own[row] : nullptr);
        if (request_.recording) {
            OwnFigures& own = into.own[row];
            // A subdirectory's own time counts towards its parent's newest, a mount point's
            // included. Excluded ones are left out, just as excluded files are.
            for (const Sub& sub : subs) {
                if (!sub.self.excluded) {
                    own.newest_mtime = std::max(own.newest_mtime, sub.self.mtime);
                }
            }
        }
        return true;
    }

    // The row of a directory that is named but not read. An empty ListedDir is passed in place of
    // dir.self, which keeps its time, device and inode out of the row.
    void add_unlisted_own(TablesDirectory& into, int depth, const Sub& dir, int64_t flags) {
        if (!request_.recording) {
            return;
        }
        OwnFigures& own = begin_own(into, depth, dir.native, dir.self.attr, ListedDir{});
        own.flags = flags;
        if ((flags & (directory_flags::mount_point | directory_flags::excluded)) == 0) {
            own.disk = dir.self.disk;
        }
    }

    // The subdirectories of a directory too deep for a record that are walked too, reversed.
    bool add_listing(TablesDirectory& into, int depth, const Sub& dir, std::vector<Sub>& next) {
        // next must come in empty, because the reversal at the end covers all of it.
        std::vector<Sub> subs;
        if (!list_into(dir.ino, dir.self, into, depth, dir.native, dir.self.attr, dir.relative,
                       subs)) {
            return false;
        }
        for (Sub& sub : subs) {
            // Mount points and excluded directories give nothing but a flagged row, so they are
            // kept only when rows are recorded.
            if ((!sub.self.mount_point && !sub.self.excluded) || request_.recording) {
                next.push_back(std::move(sub));
            }
        }
        // The caller takes from the back: a, b, c becomes c, b, a, and a is taken first, in
        // listing order.
        std::reverse(next.begin(), next.end());
        return true;
    }

    // Everything below a directory too deep for a record, into its recorded ancestor's totals.
    bool add_unrecorded_subtree(const Sub& dir, TablesDirectory& into) {
        // Depth counts from the recorded ancestor, whose row is at 0, so dir itself is at 1. Its
        // files go into the ancestor's totals, and each directory below gets a row when recording.
        if (dir.self.mount_point) {
            add_unlisted_own(into, 1, dir, directory_flags::mount_point);
            return true;
        }
        if (dir.self.excluded) {
            add_unlisted_own(into, 1, dir, directory_flags::excluded);
            return true;
        }
        if (!may_list(dir.self, dir.relative)) {
            return false;
        }
        // An explicit stack with one list of waiting subdirectories per level, so a very deep tree
        // does not use up the call stack. Taking from the last list gives pre-order.
        std::vector<std::vector<Sub>> pending(1);
        if (!add_listing(into, 1, dir, pending.back())) {
            return false;
        }
        while (!pending.empty()) {
            std::vector<Sub>& level = pending.back();
            if (level.empty()) {
                pending.pop_back();
                continue;
            }
            // Moved out rather than referred to: it leaves the list in the next line, and the
            // push_back at the end may move the lists themselves.
            const Sub next = std::move(level.back());
            level.pop_back();
            // One list on the stack means children of dir, at depth 2; once the list of such a
            // child is pushed, its own children are at 3.
            const int depth = static_cast<int>(pending.size()) + 1;
            if (next.self.mount_point) {
                add_unlisted_own(into, depth, next, directory_flags::mount_point);
                continue;
            }
            if (next.self.excluded) {
                add_unlisted_own(into, depth, next, directory_flags::excluded);
                continue;
            }
            if (!may_list(next.self, next.relative)) {
                return false;
            }
            std::vector<Sub> below;
            if (!add_listing(into, depth, next, below)) {
                return false;
            }
            pending.push_back(std::move(below));
        }
        return true;
    }

  public:
    // A directory that gets a record, to visit: its DOS path and what its parent's listing gave.
    struct Place {
        // Never longer than max_record_path for a place that visit_one adds.
        std::string dos_path;
        std::string relative;
        ListedDir self;
        uint32_t ino = 0;
        // The root's attributes come from the request, as no parent listing has given any.
        bool root = false;
    };

    // The root, to visit; false with the reason when its inode cannot be read.
    bool root_place(Place& place, std::string& reason) {
        // The root has no parent to list it, so what a listing would have given is put together
        // from its inode. The reason goes to the caller's string, not to reason_.
        InodeFacts root;
        if (!image_.facts(Ext4Image::root_inode, root, reason)) {
            return false;
        }
        if (!S_ISDIR(root.mode)) {
            reason = "the root inode is not a directory";
            return false;
        }
        place.dos_path = request_.root_dos;
        place.self.mode = root.mode;
        place.self.disk = root.disk;
        place.self.mtime = root.mtime;
        place.self.device = device_;
        place.self.inode = Ext4Image::root_inode;
        place.ino = Ext4Image::root_inode;
        place.root = true;
        return true;
    }

    // One directory that gets a record into found, and the recorded directories below it, to
    // visit next, in order.
    bool visit_one(const Place& place, TablesDirectory& found, std::vector<Place>& below) {
        const ListedDir& self = place.self;
        found.dos_path = place.dos_path;
        found.relative_path = place.relative;
        found.attr = place.root ? request_.root_attr : self.attr;
        if (self.mount_point || self.excluded) {
            // Listed in its parent; nothing below it is read.
            found.may_be_refused = self.mount_point;
            if (request_.recording) {
                // The row holds the flag and no figures; its disk, time and inode are not filled
                // in.
                found.own.emplace_back().flags =
                    self.mount_point ? directory_flags::mount_point : directory_flags::excluded;
            }
            return true;
        }
        // True when the mode lacks one of the read or search bits, even if this process may list
        // the directory: 0700 sets it, 0755 does not.
        found.may_be_refused = (self.mode & open_to_all) != open_to_all;
        if (!may_list(self, place.relative)) {
            return false;
        }
        std::vector<Sub> subs;
        // Depth 0 with no name and no attributes: this row is the recorded directory's own, whose
        // path and attributes stand in found.
        if (!list_into(place.ino, self, found, 0, "", 0, place.relative, subs)) {
            return false;
        }
        const std::string base =
            place.dos_path.ends_with('\\') ? place.dos_path : place.dos_path + "\\";
        for (Sub& sub : subs) {
            if (base.size() + sub.dos.size() <= max_record_path) {
                below.push_back(Place{base + sub.dos, std::move(sub.relative), sub.self, sub.ino});
            } else if ((!sub.self.mount_point && !sub.self.excluded) || request_.recording) {
                if (!add_unrecorded_subtree(sub, found)) {
                    return false;
                }
            }
        }
        return true;
    }

    // A directory that gets a record, then every recorded directory below it, in pre-order.
    bool visit(const Place& place) {
        // Each level lengthens the DOS path, which max_record_path limits, so the recursion stays
        // bounded.
        std::vector<Place> below;
        // The directory goes into the output before its children, which makes the pre-order. On
        // failure it stays there half filled, and read_image_tree discards it.
        TablesDirectory& found = out_.emplace_back();
        if (!visit_one(place, found, below)) {
            return false;
        }
        for (const Place& next : below) {
            if (!visit(next)) {
                return false;
            }
        }
        return true;
    }

    const std::string& reason() const { return reason_; }
    // Lets read_image_tree look for directories met by more than one reader.
    const std::unordered_set<uint32_t>& listed() const { return listed_; }
    // Whether the candidates for the largest files are sifted: only a reader that reads its
    // directories in the pre-order may (see least_wanted).
    void sift_candidates(bool sift) { sift_ = sift; }

  private:
    Ext4Image& image_;
    const TablesRequest& request_;
    uint64_t device_;
    // Null when there is no live tree to compare with.
    const LiveTree* live_;
    std::deque<TablesDirectory>& out_;
    std::string reason_;
    // The inodes of the directories this reader has listed; mount points and excluded directories
    // are not among them.
    std::unordered_set<uint32_t> listed_;
    // The largest sizes noted so far, smallest on top, at most largest_files_kept of them.
    std::priority_queue<int64_t, std::vector<int64_t>, std::greater<>> largest_;
    uint64_t listings_ = 0;
    bool sift_ = true;
};

} // namespace

bool read_image_tree(Ext4Image& image, const TablesRequest& request, uint64_t device,
                     const LiveTree* live, std::deque<TablesDirectory>& out, std::string& reason,
                     const std::function<std::unique_ptr<Ext4Image>()>& open_again) {
    // Whatever an earlier attempt left is dropped first, so the caller may pass the same deque
    // again.
    out.clear();
    TreeReader main(image, request, device, live, out);
    TreeReader::Place root;
    if (!main.root_place(root, reason)) {
        return false;
    }
    // Several threads need an image each, so without open_again the calling thread reads
    // everything through image.
    const int threads = open_again ? std::max(request.threads, 1) : 1;
    if (threads == 1) {
        if (!main.visit(root)) {
            reason = main.reason();
            out.clear();
            return false;
        }
        return true;
    }
    // The top of the tree is read here, level by level, until there are subtrees enough for
    // every thread; each subtree is then read whole by one thread into an output of its own,
    // and the outputs are joined in the pre-order. The top is not read in the pre-order, so
    // its candidates for the largest files are not sifted.
    struct Planned {
        // True while place still waits to be read; false once read holds that one directory.
        bool pending = false;
        TreeReader::Place place;
        std::deque<TablesDirectory> read; // a directory read, or the subtree of a pending one
    };
    std::deque<Planned> plan(1);
    plan[0].pending = true;
    plan[0].place = root;
    main.sift_candidates(false);
    // Eight subtrees per thread, 32 for four threads, so that a thread given small ones can take
    // more while another is busy with a large one.
    const size_t wanted = static_cast<size_t>(threads) * 8;
    // Stops after six levels even if there are too few subtrees, as in a long narrow tree, and
    // earlier when nothing is left to read.
    for (int level = 0; level < 6; ++level) {
        size_t pending = 0;
        for (const Planned& planned : plan) {
            pending += planned.pending ? 1 : 0;
        }
        if (pending == 0 || pending >= wanted) {
            break;
        }
        // Each waiting entry is replaced in its place by its directory and then its children,
        // which keeps the plan in pre-order: A becomes A, b, c, and the next pass gives A, b, b's
        // children, c, c's children.
        std::deque<Planned> next;
        for (Planned& planned : plan) {
            if (!planned.pending) {
                next.push_back(std::move(planned));
                continue;
            }
            std::vector<TreeReader::Place> below;
            Planned& done = next.emplace_back();
            if (!main.visit_one(planned.place, done.read.emplace_back(), below)) {
                reason = main.reason();
                out.clear();
                return false;
            }
            for (TreeReader::Place& place : below) {
                Planned& later = next.emplace_back();
                later.pending = true;
                later.place = std::move(place);
            }
        }
        plan = std::move(next);
    }
    // Indexes into plan, which must not grow or shrink from here on while the threads use it.
    std::vector<size_t> tasks;
    for (size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].pending) {
            tasks.push_back(i);
        }
    }
    // The next index in tasks to be taken. Each thread draws its own number, so no subtree is read
    // twice.
    std::atomic<size_t> next_task{0};
    std::mutex failed_mutex;
    std::string failure;
    // One set per thread, written by that thread alone and read after all have ended, so no lock
    // is needed.
    std::vector<std::unordered_set<uint32_t>> listed(static_cast<size_t>(threads));
    // The readers keep a reference to this copy, so it is declared outside the threads' work.
    TablesRequest quiet = request;
    quiet.now_and_then = nullptr; // the window messages are the calling thread's
    const auto work = [&](size_t k) {
        // An Ext4Image serves one thread at a time, so each worker opens its own, the calling
        // thread too. One that cannot is enough to fail the whole read, even if the others finish
        // every task.
        std::unique_ptr<Ext4Image> own = open_again();
        if (own == nullptr) {
            std::lock_guard lock(failed_mutex);
            failure = failure.empty() ? "the file system cannot be opened again" : failure;
            return;
        }
        for (size_t t = next_task++; t < tasks.size(); t = next_task++) {
            // A subtree belongs to the thread that drew it, so its output is written without a
            // lock.
            Planned& planned = plan[tasks[t]];
            // Each subtree sifts by what it has read itself, all of it before what follows.
            TreeReader reader(*own, quiet, device, live, planned.read);
            if (!reader.visit(planned.place)) {
                std::lock_guard lock(failed_mutex);
                failure = failure.empty() ? reader.reason() : failure;
                // Moves the counter past the end: the other threads finish the subtree they are on
                // and take no more.
                next_task = tasks.size();
                return;
            }
            listed[k].insert(reader.listed().begin(), reader.listed().end());
        }
    };
    {
        // The block's end joins the helpers, so failure, listed and plan can be read without a
        // lock after it.
        std::vector<std::jthread> helpers;
        for (size_t k = 1; k < static_cast<size_t>(threads); ++k) {
            helpers.emplace_back(work, k);
        }
        // The calling thread works as number 0, which is why one helper fewer than threads is
        // started.
        work(0);
    }
    if (!failure.empty()) {
        reason = failure;
        out.clear();
        return false;
    }
    // A directory listed in two subtrees is one met twice.
    std::unordered_set<uint32_t> all = main.listed();
    for (const auto& set : listed) {
        for (const uint32_t ino : set) {
            if (!all.insert(ino).second) {
                reason = "directory inode " + std::to_string(ino) + " is met twice";
                out.clear();
                return false;
            }
        }
    }
    // Each output goes as soon as it is joined, so that the directories are held about once.
    for (Planned& planned : plan) {
        // The plan is in pre-order and each read is too, so joining them end to end gives the
        // order that one thread would have produced.
        std::move(planned.read.begin(), planned.read.end(), std::back_inserter(out));
        std::deque<TablesDirectory>().swap(planned.read);
    }
    return true;
}

void hand_tables_to(TablesRead& read, WalkSink& sink, bool recording) {
    for (TablesDirectory& dir : read.directories) {
        // The sink is given pointers into read, so read must stay alive and unchanged while it
        // uses them.
        sink.directory(WalkedDirectory{dir.dos_path, dir.attr, dir.own_bytes, dir.files,
                                       &dir.relative_path, recording ? &dir.own : nullptr,
                                       dir.may_be_refused});
        // A sink that has stopped gets no more directories and no call of finished().
        if (sink.stopped()) {
            return;
        }
    }
    sink.finished();
}

namespace {

// A descriptor closed however the read ends.
class Descriptor {
  public:
    // A negative fd, as a failed open gives, is held but never closed.
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Lends the descriptor; the object still closes it, so the caller must not.
    int get() const { return fd_; }

  private:
    int fd_;
};

// The mounts below the root, and the system's answers about the live directories.
class MountedTree final : public LiveTree {
  public:
    // Paths are relative to the root: media/usb goes into mounted_ and its parent media into the
    // directories with mounts, while mnt has the root, "", as its parent. root_fd is borrowed and
    // must stay open.
    MountedTree(int root_fd, const std::vector<std::string>& mounted) : root_fd_(root_fd) {
        for (const std::string& path : mounted) {
            mounted_.insert(path);
            const size_t slash = path.rfind('/');
            dirs_with_mounts_.insert(slash == std::string::npos ? std::string()
                                                                : path.substr(0, slash));
        }
    }

    bool mounts_in(const std::string& relative_dir) const override {
        return dirs_with_mounts_.contains(relative_dir);
    }
    bool mounted_on(const std::string& relative_path) const override {
        // mounted_ does not change after the constructor, so the threads may search it without the
        // lock; met_ does change.
        if (!mounted_.contains(relative_path)) {
            return false;
        }
        std::lock_guard lock(met_mutex_);
        met_.insert(relative_path);
        return true;
    }
    bool mount_facts(const std::string& relative_path, InodeFacts& facts) const override {
        struct stat st {};
        // Asks the live system, relative to the root's descriptor, so the answer is about the
        // mounted file system's root and not the directory beneath it.
        if (fstatat(root_fd_, relative_path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return false;
        }
        facts.mode = static_cast<uint32_t>(st.st_mode);
        facts.links = static_cast<uint64_t>(st.st_nlink);
        facts.size = static_cast<int64_t>(st.st_size);
        // st_blocks counts units of 512 bytes whatever the block size: 8 blocks are 4096 bytes.
        facts.disk = static_cast<int64_t>(st.st_blocks) * 512;
        facts.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
        return true;
    }
    bool may_list(const std::string& relative_path) const override {
        // AT_EACCESS asks for the effective user, by whom the kernel judges an open; plain
        // faccessat asks for the real one. Listing needs read, and reaching the entries needs
        // search. The root's empty path becomes ".".
        return faccessat(root_fd_, relative_path.empty() ? "." : relative_path.c_str(), R_OK | X_OK,
                         AT_EACCESS) == 0;
    }

    // The mounts that the read must have met: those not below another mount.
    std::string first_not_met() const {
        for (const std::string& path : mounted_) {
            bool hidden = false;
            // Tries each ancestor of the path: for a/b/c these are a and a/b. If one is a mount
            // point, the read stopped there and could not have met this mount.
            for (size_t slash = path.find('/'); slash != std::string::npos;
                 slash = path.find('/', slash + 1)) {
                hidden = hidden || mounted_.contains(path.substr(0, slash));
            }
            if (!hidden && !met_.contains(path)) {
                return path;
            }
        }
        return {};
    }

  private:
    int root_fd_;
    std::set<std::string> mounted_;
    std::set<std::string> dirs_with_mounts_;
    mutable std::mutex met_mutex_; // guards met_, noted by every reading thread
    mutable std::set<std::string> met_;
};

// A file that cannot be opened gives an empty line, which journal_commits turns into −1.
std::string read_first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The kernel's name of the block device (sysfs, "loop0", "dm-0") and its node's name under
// /dev ("loop0", "mapper/..." never: the uevent's DEVNAME); empty when unknown.
struct DeviceNames {
    std::string sysfs;
    std::string node;
};

DeviceNames device_names(dev_t device) {
    DeviceNames names;
    const std::string dir =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    char target[PATH_MAX + 1];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink(dir.c_str(), target, PATH_MAX);
    if (length > 0) {
        const std::string link(target, static_cast<size_t>(length));
        // Keeps what follows the last slash: a link ending in block/loop0 gives loop0.
        names.sysfs = link.substr(link.rfind('/') + 1);
    }
    std::ifstream uevent(dir + "/uevent");
    std::string line;
    while (std::getline(uevent, line)) {
        if (line.starts_with("DEVNAME=")) {
            // The prefix has 8 characters, so DEVNAME=sda1 gives sda1.
            names.node = line.substr(8);
        }
    }
    return names;
}

// The count of transactions the journal has committed since the file system was mounted;
// −1 when it cannot be read.
int64_t journal_commits(const std::string& info_path) {
    const std::string line = read_first_line(info_path);
    char* end = nullptr;
    const long long count = std::strtoll(line.c_str(), &end, 10);
    // strtoll stops at the first character that is no digit, so a line starting "42 transactions"
    // gives 42. If it took nothing, end still points at the start, and the answer is −1.
    return end == line.c_str() ? -1 : count;
}

// What the kernel says of the root directory, taken before and after a read; a difference means
// that the read must be repeated.
struct RootState {
    int64_t mtime_ns = 0;
    int64_t ctime_ns = 0;
    int64_t blocks = 0;
    bool operator==(const RootState&) const = default;
};

bool root_state(int fd, RootState& state) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return false;
    }
    // Seconds and nanoseconds in one number, so two changes within the same second still differ: 2
    // s and 5 ns give 2000000005.
    state.mtime_ns = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
    state.ctime_ns = st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec;
    state.blocks = static_cast<int64_t>(st.st_blocks);
    return true;
}

// How many times a file system that changed during the read is read again.
constexpr int reads_at_most = 3;

} // namespace

TablesRead read_drive_tables(const std::string& native_root, const TablesRequest& request) {
    TablesRead result;
    // Every refusal leaves through here. It empties the directories, so a partly read tree never
    // reaches the caller, and it moves result away, so its answer must be returned at once.
    const auto fall_back = [&](std::string reason) {
        result.used = false;
        result.directories.clear();
        result.fallback = std::move(reason);
        return std::move(result);
    };
    // Held open until the end: the syncs, the root's state and the permission questions all go
    // through this descriptor, and so to the same directory even if the path later leads
    // elsewhere.
    const Descriptor root(open(native_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat root_st {};
    if (root.get() < 0 || fstat(root.get(), &root_st) != 0) {
        return fall_back(native_root + " cannot be opened: " + std::strerror(errno));
    }
    // The mount table is compared by text, so links in the given path are resolved first. If that
    // fails, the path is used as it was given.
    std::string real_root = native_root;
    if (char* resolved = realpath(native_root.c_str(), nullptr)) {
        real_root = resolved;
        std::free(resolved);
    }
    const std::vector<MountEntry> table = read_mount_table();
    const MountEntry* mount = nullptr;
    const MountEntry* holder = nullptr;
    for (const MountEntry& entry : table) {
        if (entry.mount_point == real_root) {
            mount = &entry; // the last one is the one on top
        }
        const std::string& point = entry.mount_point;
        // The next character must be a slash, or /home would seem to hold /homes/x. The longest
        // mount point wins, and the later of two equal ones. holder serves only the message below.
        if (real_root.starts_with(point) &&
            (point == "/" || real_root.size() == point.size() || real_root[point.size()] == '/') &&
            (holder == nullptr || point.size() >= holder->mount_point.size())) {
            holder = &entry;
        }
    }
    // The device is compared as well as the path, so that the table's entry and the opened
    // directory are known to be the same mount.
    if (mount == nullptr || mount->device != static_cast<uint64_t>(root_st.st_dev)) {
        return fall_back(
            native_root + " is not the root of its file system" +
            (holder != nullptr ? " (it lies below " + holder->mount_point + ")" : std::string()));
    }
    if (mount->type != "ext4") {
        return fall_back(native_root + " is on a file system of type " + mount->type +
                         ", not ext4");
    }
    // A bind mount can show a lower directory as its root. The tables are read from inode 2, which
    // would give the whole file system instead of that part.
    if (mount->root != "/") {
        return fall_back(native_root + " shows the directory " + mount->root +
                         " of its file system, not its root");
    }
    const DeviceNames names = device_names(root_st.st_dev);
    // The name is appended to /dev/ below, and a ".." in it could lead out of that directory.
    if (names.node.empty() || names.node.find("..") != std::string::npos) {
        return fall_back("the block device of " + native_root + " cannot be found");
    }
    // The kernel's own name for the device, opened without following a link and checked to be
    // the device mounted: nothing the user names is opened.
    const std::string node = "/dev/" + names.node;
    const Descriptor device(open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (device.get() < 0) {
        return fall_back(errno == EACCES || errno == EPERM
                             ? "no read access to the device " + node
                             : "the device " + node + " cannot be opened: " + std::strerror(errno));
    }
    struct stat device_st {};
    uint64_t device_size = 0;
    if (fstat(device.get(), &device_st) != 0 || !S_ISBLK(device_st.st_mode) ||
        device_st.st_rdev != root_st.st_dev ||
        ioctl(device.get(), BLKGETSIZE64, &device_size) != 0) {
        return fall_back(node + " is not the device mounted on " + native_root);
    }
    std::vector<std::string> mounted;
    // Ends in one slash either way, so the rest of a path starts with a name: below /srv/,
    // /srv/data/usb becomes data/usb. Entries no longer than this, such as another mount on the
    // root itself, are passed over.
    const std::string below = real_root == "/" ? real_root : real_root + "/";
    for (const MountEntry& entry : table) {
        if (&entry != mount && entry.mount_point.size() > below.size() &&
            entry.mount_point.starts_with(below)) {
            mounted.push_back(entry.mount_point.substr(below.size()));
        }
    }

    // The first read counts as well: attempts 0, 1 and 2 make three in all.
    for (int attempt = 0; attempt < reads_at_most; ++attempt) {
        // Has the kernel write out its pending changes first, so that the device holds them and
        // they are committed before the journal's count is taken.
        if (syncfs(root.get()) != 0) {
            return fall_back(native_root + " cannot be synced: " + std::strerror(errno));
        }
        std::string reason;
        // Opened anew for each attempt, so that nothing an earlier image had read is used again.
        std::unique_ptr<Ext4Image> image =
            Ext4Image::open(image_bytes_of_fd(device.get(), device_size), reason);
        if (image == nullptr) {
            return fall_back(reason);
        }
        if (image->journal_inode() == 0) {
            return fall_back("the file system keeps no journal, which would show its changes");
        }
        // The kernel names the entry after the device and the journal's inode: loop0 with journal
        // inode 8 gives /proc/fs/jbd2/loop0-8/info.
        const std::string info =
            "/proc/fs/jbd2/" + names.sysfs + "-" + std::to_string(image->journal_inode()) + "/info";
        const int64_t before = journal_commits(info);
        RootState root_before;
        if (before < 0 || !root_state(root.get(), root_before)) {
            return fall_back("the journal's state cannot be read (" + info + ")");
        }
        // New for each attempt, so the mounts met in a discarded read do not count as met in this
        // one.
        MountedTree live(root.get(), mounted);
        const auto open_again = [&]() -> std::unique_ptr<Ext4Image> {
            std::string ignored;
            // The threads share the device's descriptor without disturbing each other, because
            // pread takes its offset as an argument and leaves the descriptor's position alone.
            return Ext4Image::open(image_bytes_of_fd(device.get(), device_size), ignored);
        };
        const bool read = read_image_tree(*image, request, static_cast<uint64_t>(root_st.st_dev),
                                          &live, result.directories, reason, open_again);
        RootState root_after;
        // This sync makes a change still held in memory reach the journal before the count is read
        // again: a commit during the read turns, say, 1200 into 1201. Without it the change could
        // go unseen.
        const bool synced = syncfs(root.get()) == 0;
        const bool same = synced && journal_commits(info) == before &&
                          root_state(root.get(), root_after) && root_after == root_before;
        // Tested before the read's own result, because a change halfway can itself make the read
        // fail; such a failure deserves another attempt, not a fallback.
        if (!same) {
            continue; // changed meanwhile: what was read may be half old, half new
        }
        // Nothing changed during this read, so its failure comes from the file system itself and
        // trying again would not help.
        if (!read) {
            return fall_back(reason);
        }
        // A mount whose directory never turned up means the tables and the live tree disagree, so
        // the read is not used.
        if (const std::string missed = live.first_not_met(); !missed.empty()) {
            return fall_back("the tables hold no directory where " + below + missed +
                             " is mounted");
        }
        InodeFacts facts;
        // Compares the image's root inode with what stat gave for the open root: inode number 2,
        // mode, time in seconds, and 512-byte blocks. This ties the bytes read from the device to
        // the mounted file system.
        if (!image->facts(Ext4Image::root_inode, facts, reason) ||
            facts.mode != static_cast<uint32_t>(root_st.st_mode) ||
            facts.mtime != static_cast<int64_t>(root_st.st_mtim.tv_sec) ||
            facts.disk != static_cast<int64_t>(root_st.st_blocks) * 512 ||
            root_st.st_ino != Ext4Image::root_inode) {
            return fall_back(node + " does not hold what is mounted on " + native_root);
        }
        result.used = true;
        result.fallback.clear();
        return result;
    }
    // Reached when each attempt saw a change; a file system written to all the time is left to the
    // fallback instead of being read without end.
    return fall_back("the file system changed while its tables were read, " +
                     std::to_string(reads_at_most) + " times");
}
