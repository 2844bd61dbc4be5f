#include "charts/size_table_fill.h"

#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "platform/saturating_sum.h"
#include "treefile/tree_paths.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reads the first count directories in order and hands each to `use(r, directory)`; a failure
// ends the program with the run-time error report.
template <typename Use> void for_each_directory(DirectorySource& source, int64_t count, Use use) {
    const int code = source.read(0, count, [&](int64_t r, const Directory& directory) {
        use(r, directory);
        return true;
    });
    if (code != io::ok) {
        run_time_error(code);
    }
}

// One open run of `subtree_total` for the top-level directories whose path is
// `prefix`. Directories with the same path share the run: from the later
// one's record on they sum the same records, so each member only remembers
// where the run's sum stood when it joined.
struct Run {
    std::string prefix;
    int64_t sum = 0;
    std::vector<std::pair<int64_t, int64_t>> members; // (record, sum before it)
};

// The root and the top-level directories: exactly 3 characters or exactly one
// backslash.
bool is_top_level_path(std::string_view path) {
    return path.size() == 3 || count_char('\\', path) == 1;
}

} // namespace

int64_t fill_size_table(DirectorySource& source, Weighing weighing, SizeTable& table,
                        Measure measure) {
    const int64_t claimed = source.count();
    if (claimed < 0) {
        run_time_error(io::not_open);
    }
    const int64_t count = chart_record_count(claimed);
    table.assign(static_cast<size_t>(count), SizeEntry{});

    if (weighing == Weighing::own_size) {
        for_each_directory(source, count, [&](int64_t r, const Directory& directory) {
            table[static_cast<size_t>(r)] = {static_cast<int32_t>(r), directory.own(measure)};
        });
    } else {
        std::vector<Run> open_runs;
        auto close_run = [&](Run& run) {
            for (auto [record, before] : run.members) {
                // A sum held at the largest size leaves each member that largest size.
                table[static_cast<size_t>(record)].size =
                    run.sum == INT64_MAX ? INT64_MAX : run.sum - before;
            }
        };
        for_each_directory(source, count, [&](int64_t r, const Directory& directory) {
            if (directory.exact) {
                const int64_t weight = r == 0                 ? directory.own(measure)
                                       : directory.level == 1 ? directory.subtree(measure)
                                                              : 0;
                table[static_cast<size_t>(r)] = {static_cast<int32_t>(r), weight};
                return;
            }
            const std::string_view path = directory.path;
            const int64_t own = directory.own_size;
            table[static_cast<size_t>(r)] = {static_cast<int32_t>(r), r == 0 ? own : 0};

            // A run ends at the first record outside its subtree.
            for (size_t i = 0; i < open_runs.size();) {
                if (in_subtree(open_runs[i].prefix, path)) {
                    open_runs[i].sum = add_saturated(open_runs[i].sum, own);
                    ++i;
                } else {
                    close_run(open_runs[i]);
                    open_runs.erase(open_runs.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            if (r == 0 || !is_top_level_path(path)) {
                return;
            }
            // The directory itself is the first record of its own run.
            auto same = std::find_if(open_runs.begin(), open_runs.end(),
                                     [&](const Run& run) { return run.prefix == path; });
            if (same != open_runs.end()) {
                same->members.emplace_back(r, same->sum == INT64_MAX ? 0 : same->sum - own);
            } else {
                open_runs.push_back(Run{std::string(path), own, {{r, 0}}});
            }
        });
        for (Run& run : open_runs) {
            close_run(run);
        }
    }

    int64_t total = 0;
    for (const SizeEntry& e : table) {
        total = add_saturated(total, e.size);
    }
    return total;
}
