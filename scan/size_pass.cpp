#include "scan/size_pass.h"

#include "platform/brim_dir.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "scan/dir_totals.h"
#include "scan/scan_pump.h"
#include "scan/tree_dir_figures.h"
#include "scan/tree_format.h"
#include "treefile/formatting.h"
#include "treefile/record_blocks.h"
#include "treefile/shared_tree_file.h"
#include "treefile/tree_paths.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

void check(int code) {
    if (code != io::ok) {
        run_time_error(code);
    }
}

} // namespace

std::string cum_size_text_of(int64_t total, int64_t own) {
    if (total == own) {
        return std::string(12, ' ');
    }
    std::string text = std::to_string(std::min(total, max_cum_size_shown));
    insert_commas(text);
    pad_left(text, 12);
    return text;
}

SubtreeTotal subtree_total(TreeFile& file, int64_t k, const ScanResult& scan) {
    SubtreeTotal result;
    const int64_t n = file.count();
    TreeRecord first;
    check(file.read(k, first));
    const std::string prefix = first.path.str();
    const int64_t own = scan.own_size(k, first);
    const int code = for_each_record(file, k, n, [&](int64_t r, const TreeRecord& record) {
        if (!in_subtree(prefix, record.path.view())) {
            return false;
        }
        result.total = add_saturated(result.total, scan.own_size(r, record));
        ++result.count;
        return true;
    });
    check(code);
    result.text = cum_size_text_of(result.total, own);
    return result;
}

SubtreeTotal subtree_total(int64_t k) {
    return subtree_total(shared_tree_file(), k);
}

namespace {

// The size pass's work on each record, handed records n − 1 down to 0: in pre-order a
// directory's subtree is the run of deeper records that follows it, so the totals of the
// directories below each depth can be gathered per depth and handed to the parent when it is
// reached.
class SizeGatherer {
  public:
    struct Gathered {
        int64_t bytes = 0;
        int64_t count = 0;
    };

    struct Above {
        int64_t index = 0;
        int64_t bytes = 0; // of its subtree
        int64_t own = 0;
    };

    // With above_wanted, the records above the tree file's directory but the root are kept
    // in `above`.
    SizeGatherer(const ScanResult& scan, std::string tree_dir, bool above_wanted = false)
        : scan_(scan), tree_dir_(std::move(tree_dir)), above_wanted_(above_wanted) {}

    void operator()(int64_t k, TreeRecord& record) {
        const int64_t own = scan_.own_size(k, record);
        const size_t depth = k == 0 ? 0 : static_cast<size_t>(path_depth(record.path.view()));
        Gathered mine{own, 1};
        for (size_t m = depth + 1; m <= deepest_; ++m) {
            mine.bytes = add_saturated(mine.bytes, below_[m].bytes);
            mine.count += below_[m].count;
            below_[m] = Gathered{};
        }
        deepest_ = std::min(deepest_, depth);
        if (k > 0) {
            if (below_.size() <= depth) {
                below_.resize(depth + 1);
            }
            below_[depth].bytes = add_saturated(below_[depth].bytes, mine.bytes);
            below_[depth].count += mine.count;
            deepest_ = std::max(deepest_, depth);
        }
        record.cum_size_text.set(cum_size_text_of(mine.bytes, own));
        record.subtree_count.set(saturate_count(mine.count));
        if (record.path.view() == tree_dir_) {
            tree_dir_index = k;
            tree_dir_totals = mine;
            tree_dir_own = own;
        } else if (above_wanted_ && k > 0 && tree_dir_index > 0 &&
                   in_subtree(record.path.view(), tree_dir_)) {
            above.push_back(Above{k, mine.bytes, own});
        }
        if (k == 0) {
            root_totals = mine;
            if (tree_dir_index == 0) {
                tree_dir_totals = mine;
                tree_dir_own = own;
            }
        }
    }

    // The record of the tree file's directory (0 when there is none) and what it held.
    int64_t tree_dir_index = 0;
    Gathered tree_dir_totals;
    int64_t tree_dir_own = 0;
    Gathered root_totals;
    std::vector<Above> above;

  private:
    const ScanResult& scan_;
    std::string tree_dir_;
    bool above_wanted_;
    std::vector<Gathered> below_ = std::vector<Gathered>(2);
    size_t deepest_ = 0; // no depth beyond this holds anything gathered
};

// What calc_sizes does after its pass: the tree file's directory listed again, and the file
// closed.
void finish_sizes(TreeFile& file, char drive_letter, int64_t n, ScanResult& scan,
                  const SizeGatherer& gathered, const WalkedTreeDir& walked = {}) {
    const bool deeper = !walked.dos_path.empty() && gathered.tree_dir_index > 0;
    if (!deeper && !brim_is_on_drive(drive_letter)) {
        // The tree file lies outside the drive, where nothing the walk listed has grown; or
        // deep inside it with no record of its own, whose bytes the nearest recorded
        // directory above it keeps as the walk saw them.
        check(file.close());
        return;
    }

    // The tree file grew while it was written: list its directory again, as it will be once
    // the new file has replaced the old one. Its cumulative size is brought up to date with
    // it, and so is the root's.
    const int64_t tree_dir_index = gathered.tree_dir_index;
    TreeRecord record;
    check(file.read(tree_dir_index, record));
    int64_t fresh_own = 0;
    int64_t fresh_files = 0;
    if (tree_dir_index == 0) {
        const std::string listed = std::string(1, drive_letter) + ":";
        fresh_own = dir_size(listed);
        fresh_files = count_files(listed);
    } else {
        const std::string file_path = tree_file_path(drive_letter);
        const int64_t file_bytes = n * static_cast<int64_t>(sizeof(TreeRecord));
        const TreeDirFigures figures =
            deeper ? native_tree_dir_after_replacement(walked.native_path,
                                                       last_component(file_path), file_bytes)
                   : tree_dir_after_replacement(record.path.view(), last_component(file_path),
                                                file_bytes);
        fresh_own = figures.own_bytes;
        fresh_files = figures.files;
    }
    scan.set_own_size(tree_dir_index, record, fresh_own);
    record.file_count.set(saturate_count(fresh_files));
    const int64_t growth = fresh_own - gathered.tree_dir_own;
    if (tree_dir_index != 0) {
        record.cum_size_text.set(
            cum_size_text_of(add_saturated(gathered.tree_dir_totals.bytes, growth), fresh_own));
    }
    check(file.write(tree_dir_index, record));
    for (const SizeGatherer::Above& above : gathered.above) {
        check(file.read(above.index, record));
        record.cum_size_text.set(cum_size_text_of(add_saturated(above.bytes, growth), above.own));
        check(file.write(above.index, record));
    }

    check(file.read(0, record));
    const int64_t root_own = scan.own_size(0, record);
    record.cum_size_text.set(
        cum_size_text_of(add_saturated(gathered.root_totals.bytes, growth), root_own));
    record.subtree_count.set(saturate_count(gathered.root_totals.count));
    check(file.write(0, record));
    check(file.close());
}

} // namespace

void calc_sizes(TreeFile& file, char drive_letter, int64_t n, ScanResult& scan) {
    SizeGatherer gather(scan, tree_dir_path(drive_letter));
    rewrite_backwards(file, 0, n, [&](int64_t k, TreeRecord& record) {
        scan_pump();
        gather(k, record);
    });
    finish_sizes(file, drive_letter, n, scan, gather);
}

void format_and_calc_sizes(TreeFile& file, char drive_letter, int64_t n, ScanResult& scan,
                           const std::function<void()>& sized, const WalkedTreeDir& walked) {
    TreeLineFinisher finish_line;
    const bool deeper = !walked.dos_path.empty();
    SizeGatherer gather(scan, deeper ? walked.dos_path : tree_dir_path(drive_letter), deeper);
    // The records after the block of k are final and written: they start on their way to the
    // disk a few blocks at a time while the pass goes on, so that the fsync before the rename
    // waits for little more than the last of them.
    constexpr int64_t writeback_records = 16 * int64_t{records_per_block};
    int64_t unsent = n; // records from here on have not been sent on their way
    rewrite_backwards(file, 0, n, [&](int64_t k, TreeRecord& record) {
        // Every 64th record asks for the clock: reading it would cost more than the record.
        if (k % 64 == 0) {
            scan_pump();
        }
        const int64_t written = n - int64_t{records_per_block} * ((n - 1 - k) / records_per_block);
        if (unsent - written >= writeback_records) {
            file.records().start_writeback(written, unsent - written);
            unsent = written;
        }
        if (k > 0) {
            finish_line(record);
        }
        gather(k, record);
    });
    if (sized) {
        sized();
    }
    finish_sizes(file, drive_letter, n, scan, gather, walked);
}
