/*
 * Reads a drive's directories for the space map and answers questions about single ones by their
 * row index. The constructor opens the source, and the rows become nodes either there or in
 * take_nodes, which hands them over. The tree built from them comes back to largest_files, which
 * places the source's largest files in their directories by walking each path down the tree by
 * name. Row indexes therefore have to mean the same directory in the source and in the tree.
 */
#include "views/spacemap/space_map_source.h"

#include "platform/cp437.h"
#include "platform/gui/translated_text.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"

#include <algorithm>
#include <climits>
#include <ctime>

SpaceMapSource::SpaceMapSource(char drive_letter, const ScanOptions& scan_options, Measure measure)
    : source_(open_drive_source(
          drive_letter, scan_options,
          SourceRequest{.measure = measure,
                        .without_tree_file = WithoutTreeFile::scan_unless_recorded,
                        .most_directories = INT32_MAX,
                        .tells_database_problem = false})) {
    // Nanoseconds to whole seconds; a negative time becomes 0, which scan_time_text words as
    // "unknown".
    scan_time_ = std::max<int64_t>(source_->taken_ns(), 0) / 1'000'000'000;
    // A scan's rows are read by take_nodes, which may run on another thread; a tree file's now.
    if (!source_->exact()) {
        read_nodes();
    }
}

SpaceMapSource::~SpaceMapSource() = default;

std::vector<SpaceNode> SpaceMapSource::take_nodes() {
    // Empty when the constructor left the reading to this call, and again after the nodes were
    // moved out, so a further call reads the source anew.
    if (nodes_.empty()) {
        read_nodes();
    }
    return std::move(nodes_);
}

void SpaceMapSource::read_nodes() {
    // Nodes refer to each other by 32-bit index, so rows beyond that range are not read.
    const int64_t count = std::min<int64_t>(source_->count(), INT32_MAX);
    if (count <= 0) {
        return;
    }
    nodes_.reserve(static_cast<size_t>(count));
    bool parents_known = true;
    const int code = source_->read_outline(0, count, [&](int64_t k, const DirectoryOutline& d) {
        // A tree file's cumulative figure may be blank: the layout then weighs the directory by
        // what is below it.
        const int64_t cumulative = d.exact ? d.subtree : d.cumulative;
        // Only the first row may have depth 0: any other row is put at least one level below it.
        const int32_t depth = k == 0 ? 0 : std::max(d.level, 1);
        parents_known = parents_known && (k == 0 || d.parent >= 0);
        nodes_.push_back({static_cast<int32_t>(d.parent), depth, cumulative, d.own});
        return true;
    });
    if (code != io::ok) {
        if (source_->exact()) {
            nodes_.clear(); // a scan that cannot be read whole is not shown in part
            return;
        }
        run_time_error(code);
    }
    // One row without a parent is enough to have all the parents worked out from the depths. This
    // relies on the rows being in preorder: depths 0, 1, 2, 1 put row 2 under row 1 and row 3
    // under row 0.
    if (!parents_known) {
        std::vector<int32_t> depths;
        depths.reserve(nodes_.size());
        for (const SpaceNode& node : nodes_) {
            depths.push_back(node.depth);
        }
        const std::vector<int32_t> parents = parents_of_preorder(depths);
        for (size_t i = 0; i < nodes_.size(); ++i) {
            nodes_[i].parent = parents[i];
        }
    }
}

SpaceFigures SpaceMapSource::figures_of(int32_t k) {
    SpaceFigures figures;
    source_->read_one(k, [&](const Directory& d) {
        figures.own = d.own(measure());
        figures.files = d.file_count;
        figures.path = source_->shown_path_of(k, d);
    });
    return figures;
}

std::string SpaceMapSource::name_of(int32_t k) {
    std::string name;
    source_->read_one(k, [&](const Directory& d) {
        // The top row is named by its whole shown path, the others by their last part alone, which
        // is what largest_files matches against the parts of a path.
        if (k == 0 || d.level == 0) {
            name = source_->shown_path_of(k, d);
        } else if (d.encoding == NameEncoding::utf8) {
            name = std::string(d.name());
        } else {
            name = utf8_from_cp437(d.name());
        }
    });
    return name;
}

SpaceMapFiles SpaceMapSource::largest_files(const SpaceTree& tree) {
    SpaceMapFiles placed;
    std::string error;
    const std::optional<std::vector<LargeFile>> files = source_->largest_files(error);
    const std::string root = source_->shown_path(0);
    if (!files || root.empty() || tree.size() == 0) {
        return placed;
    }
    // Each directory's children by name, read when a file's path first passes through it.
    std::unordered_map<int32_t, std::unordered_map<std::string, int32_t>> children_named;
    // Gives the child's index, or -1 when the directory has no child of that name. Of two children
    // with the same name the first is kept, as emplace does not overwrite.
    const auto child_named = [&](int32_t k, const std::string& name) {
        auto known = children_named.find(k);
        if (known == children_named.end()) {
            known = children_named.emplace(k, std::unordered_map<std::string, int32_t>()).first;
            for (const int32_t child : tree.children(k)) {
                known->second.emplace(name_of(child), child);
            }
        }
        const auto found = known->second.find(name);
        return found == known->second.end() ? -1 : found->second;
    };
    // The closing slash keeps a root of "/data" from matching "/database/x"; a root of "/" already
    // has it.
    const std::string prefix = root.ends_with('/') ? root : root + "/";
    const bool disk = measure() == Measure::disk;
    for (const LargeFile& file : *files) {
        if (!file.path.starts_with(prefix)) {
            continue;
        }
        int32_t k = 0;
        size_t from = prefix.size();
        // Each part that ends in a slash is a directory to step into. Below "/data/", the path
        // "/data/a/b/f" steps to a, then to b, and stops at f, so the file goes to b; a file
        // directly in the root stays at row 0.
        for (size_t slash = file.path.find('/', from); k >= 0 && slash != std::string::npos;
             slash = file.path.find('/', from)) {
            k = child_named(k, file.path.substr(from, slash - from));
            from = slash + 1;
        }
        if (k < 0) {
            continue;
        }
        // sizes and paths run in parallel: the same position in both is the same file, which the
        // sorting below has to preserve.
        placed.sizes[k].push_back(disk ? file.disk : file.apparent);
        placed.paths[k].push_back(file.path);
    }
    // The list runs by apparent size: on disk a directory's files may come in another order.
    for (auto& [k, sizes] : placed.sizes) {
        std::vector<std::string>& paths = placed.paths[k];
        std::vector<size_t> order(sizes.size());
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        // Sorts positions rather than the sizes themselves, so that both lists can be rearranged
        // alike. Sizes 5, 9, 9 give the order 1, 2, 0: largest first, equal ones as they were
        // listed.
        std::stable_sort(order.begin(), order.end(),
                         [&sizes](size_t a, size_t b) { return sizes[a] > sizes[b]; });
        std::vector<int64_t> sorted_sizes;
        std::vector<std::string> sorted_paths;
        for (const size_t i : order) {
            sorted_sizes.push_back(sizes[i]);
            sorted_paths.push_back(std::move(paths[i]));
        }
        sizes = std::move(sorted_sizes);
        paths = std::move(sorted_paths);
    }
    return placed;
}

std::optional<SelectedDirectory> SpaceMapSource::selected(int32_t k) {
    return read_selected_directory(*source_, k);
}

int32_t SpaceMapSource::find(const SelectedDirectory& directory) {
    if (source_->count() < 0) {
        return -1;
    }
    const int64_t k = find_directory(*source_, directory);
    // An index too large for the map's 32-bit rows counts as not found.
    return k >= 0 && k <= INT32_MAX ? static_cast<int32_t>(k) : -1;
}

std::string scan_time_text(int64_t seconds) {
    if (seconds <= 0) {
        return translated_utf8("SpaceMapWindow", "unknown");
    }
    const auto t = static_cast<time_t>(seconds);
    struct tm parts {};
    // The time is shown in the local time zone.
    localtime_r(&t, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}
