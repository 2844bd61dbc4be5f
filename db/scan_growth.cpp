#include "db/scan_growth.h"

#include "db/directory_row.h"
#include "db/scan_options_text.h"
#include "db/shown_name.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <thread>

namespace {

constexpr double ns_per_day = 86'400.0 * 1e9;

// The options of a scan's row, a flat JSON object of plain values, as key → value text.
std::map<std::string, std::string> options_of(const std::string& json) {
    // Walks from one quoted key to the next: the value is what stands between the colon and the
    // next comma or closing brace. For {"threads": 4, "x": true} this gives threads → 4 and x →
    // true. Text that stops making sense ends the walk, and the pairs found so far are kept.
    std::map<std::string, std::string> options;
    size_t at = json.find('{');
    while (at != std::string::npos && at < json.size()) {
        const size_t key_start = json.find('"', at);
        if (key_start == std::string::npos) {
            break;
        }
        const size_t key_end = json.find('"', key_start + 1);
        // A missing closing quote is carried on as npos, so the one test of colon below covers
        // both a broken key and a missing colon.
        const size_t colon = key_end == std::string::npos ? key_end : json.find(':', key_end);
        if (colon == std::string::npos) {
            break;
        }
        size_t value_end = json.find_first_of(",}", colon + 1);
        if (value_end == std::string::npos) {
            value_end = json.size();
        }
        std::string value = json.substr(colon + 1, value_end - colon - 1);
        std::erase_if(value, [](char ch) { return ch == ' ' || ch == '"'; });
        options[json.substr(key_start + 1, key_end - key_start - 1)] = value;
        at = value_end + 1;
    }
    return options;
}

// The options JSON without its "exclude" array, which the flat reading above cannot take.
std::string without_exclusion(const std::string& json) {
    const size_t key = json.find(R"("exclude":[)");
    if (key == std::string::npos) {
        return json;
    }
    size_t end = key + 11;
    for (bool quoted = false; end < json.size() && (quoted || json[end] != ']'); ++end) {
        if (json[end] == '\\') {
            ++end;
        } else if (json[end] == '"') {
            quoted = !quoted;
        }
    }
    size_t from = key;
    if (from > 0 && json[from - 1] == ',') {
        --from;
    }
    return json.substr(0, from) + json.substr(std::min(end + 1, json.size()));
}

// The patterns of one scan as the note names them: "none", or each quoted, joined by "and".
std::string patterns_text(const std::vector<std::string>& patterns) {
    if (patterns.empty()) {
        return "none";
    }
    std::string text;
    for (size_t i = 0; i < patterns.size(); ++i) {
        text += i == 0 ? "" : i + 1 == patterns.size() ? " and " : ", ";
        text += "\"" + shown_name(patterns[i]) + "\"";
    }
    return text;
}

// How the exclusions of two scans differ: empty when they left out the same patterns.
std::string exclusion_note(const std::string& older, const std::string& newer) {
    const std::vector<std::string> a = exclusion_of_options(older);
    const std::vector<std::string> b = exclusion_of_options(newer);
    if (a == b) {
        return "";
    }
    return "The two scans excluded different directories: " + patterns_text(a) + ", then " +
           patterns_text(b) + "; what only one left out shows as a change.";
}

// How the options of two scans differ in what they record. The number of listing threads
// changes nothing that is recorded, so it is left out; the patterns of what a scan left out
// have a sentence of their own.
std::string options_note(const std::string& older_json, const std::string& newer_json) {
    const std::string excluded = exclusion_note(older_json, newer_json);
    std::map<std::string, std::string> a = options_of(without_exclusion(older_json));
    std::map<std::string, std::string> b = options_of(without_exclusion(newer_json));
    a.erase("threads");
    b.erase("threads");
    std::string differing;
    for (const auto& [key, value] : a) {
        const auto other = b.find(key);
        const std::string newer_value = other == b.end() ? "none" : other->second;
        if (newer_value != value) {
            differing +=
                (differing.empty() ? "" : ", ") + key + " " + value + " then " + newer_value;
        }
    }
    for (const auto& [key, value] : b) {
        if (!a.contains(key)) {
            differing += (differing.empty() ? "" : ", ") + key + " none then " + value;
        }
    }
    if (differing.empty()) {
        return excluded;
    }
    return "The scans were made with different options (" + differing +
           "); they are compared on what both hold." + (excluded.empty() ? "" : " " + excluded);
}

// A table of the older scan's directories keyed by (parent, name), for finding the directory of
// the newer scan at the same path: open addressing over indexes, −1 for an empty slot.
template <typename Tree> class PathTable {
  public:
    // The table has a power-of-two size, so that mask_ can wrap a slot number, and at least twice
    // as many slots as directories: 9 directories get 32. Some slots therefore stay empty, which
    // is what ends a search for a missing name. The tree is held by reference and must outlive the
    // table unchanged.
    explicit PathTable(const Tree& tree) : tree_(tree) {
        size_t slots = 16;
        while (slots < static_cast<size_t>(tree.size()) * 2) {
            slots *= 2;
        }
        slots_.assign(slots, -1);
        mask_ = slots - 1;
        // The root is left out: it has no parent to be looked up under, and compare_scans pairs
        // the two roots itself.
        for (int32_t k = 1; k < tree.size(); ++k) {
            size_t slot = hash(tree.parent[static_cast<size_t>(k)], tree.name(k));
            while (slots_[slot] >= 0) {
                slot = (slot + 1) & mask_;
            }
            slots_[slot] = k;
        }
    }

    // The older directory named name below the older directory parent, or −1.
    int32_t find(int32_t parent, std::string_view name) const {
        // Follows the same probe sequence as the constructor. An empty slot proves the pair
        // absent, and its −1 is itself the answer. Nothing is ever removed from the table, so no
        // entry can be hidden behind a gap.
        for (size_t slot = hash(parent, name);; slot = (slot + 1) & mask_) {
            const int32_t k = slots_[slot];
            if (k < 0 ||
                (tree_.parent[static_cast<size_t>(k)] == parent && tree_.name(k) == name)) {
                return k;
            }
        }
    }

  private:
    size_t hash(int32_t parent, std::string_view name) const {
        // The parent is mixed in because one name often occurs below many directories. The
        // multiplier is odd, so for a given name, different parents start at different slots
        // instead of piling up on one.
        const size_t h = std::hash<std::string_view>{}(name);
        return (h ^ (static_cast<size_t>(parent) * 0x9E3779B97F4A7C15ULL)) & mask_;
    }

    const Tree& tree_;
    std::vector<int32_t> slots_;
    size_t mask_ = 0;
};

// The values are given by position, so their order here must stay that of the fields in
// GrowthFigures; all are of one type, and the compiler would not notice a swap.
GrowthFigures minus(const GrowthFigures& a, const GrowthFigures& b) {
    return {
        a.own_apparent - b.own_apparent, a.own_disk - b.own_disk,         a.files - b.files,
        a.subdirs - b.subdirs,           a.cum_apparent - b.cum_apparent, a.cum_disk - b.cum_disk,
        a.cum_files - b.cum_files,       a.cum_dirs - b.cum_dirs};
}

// The smallest int64_t has no positive counterpart and negating it would overflow, so it is taken
// as the largest value instead.
int64_t magnitude(int64_t value) {
    return value == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max()
                                                        : (value < 0 ? -value : value);
}

} // namespace

// Collects the indexes from k up to just below the root, then appends their names in reverse. The
// walk ends because load_tree accepts only parents with a smaller index than their child. For k =
// 0 the chain is empty and the root's path is the result.
std::string ScanComparison::path_in(const Tree& tree, int32_t k) {
    std::vector<int32_t> chain;
    for (int32_t at = k; at > 0; at = tree.parent[static_cast<size_t>(at)]) {
        chain.push_back(at);
    }
    std::string path = shown_name(tree.root);
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        // A root that already ends in a slash gets no second one: "/" and "usr" give "/usr", while
        // "/mnt/d" and "usr" give "/mnt/d/usr".
        if (!path.ends_with('/')) {
            path += '/';
        }
        path += shown_name(tree.name(*at));
    }
    return path;
}

// A missing side is replaced by zero figures, so an added directory of 500 bytes gives +500 and a
// removed one −500. The index must be tested before use, since −1 would otherwise become a huge
// subscript.
GrowthFigures ScanComparison::change_of(const DirectoryChange& change) const {
    const GrowthFigures none;
    const GrowthFigures& now =
        change.newer >= 0 ? newer_tree_.figures[static_cast<size_t>(change.newer)] : none;
    const GrowthFigures& before =
        change.older >= 0 ? older_tree_.figures[static_cast<size_t>(change.older)] : none;
    return minus(now, before);
}

int64_t ScanComparison::cumulative_change(const DirectoryChange& change) const {
    const GrowthFigures figures = change_of(change);
    return measure_ == Measure::disk ? figures.cum_disk : figures.cum_apparent;
}

int64_t ScanComparison::own_change(const DirectoryChange& change) const {
    const GrowthFigures figures = change_of(change);
    return measure_ == Measure::disk ? figures.own_disk : figures.own_apparent;
}

std::string ScanComparison::path_of(const DirectoryChange& change) const {
    return change.newer >= 0 ? path_in(newer_tree_, change.newer)
                             : path_in(older_tree_, change.older);
}

// The root is shown by the path kept in the tree, not by the name stored in its row.
std::string ScanComparison::name_of(const DirectoryChange& change) const {
    const Tree& tree = change.newer >= 0 ? newer_tree_ : older_tree_;
    const int32_t k = change.newer >= 0 ? change.newer : change.older;
    return k == 0 ? shown_name(tree.root) : shown_name(tree.name(k));
}

// Index 0 is the root in both trees. It exists in every comparison that compare_scans returns,
// because load_tree refuses a scan without directories.
GrowthFigures ScanComparison::total_change() const {
    return minus(newer_tree_.figures[0], older_tree_.figures[0]);
}

namespace {

// A row's figures, its cumulative file count its own files until the subtree's are added.
GrowthFigures growth_figures_of(const ScannedDirectory& row) {
    return GrowthFigures{.own_apparent = row.own_apparent,
                         .own_disk = row.own_disk,
                         .files = row.files,
                         .subdirs = row.subdirs,
                         .cum_apparent = row.cum_apparent,
                         .cum_disk = row.cum_disk,
                         .cum_files = row.files,
                         .cum_dirs = row.cum_dirs};
}

// Reads every directory of a complete scan into tree, the cumulative file counts added up from
// the pre-order. Returns false and sets error for a scan that cannot be read or is damaged.
template <typename Tree>
bool load_tree(ScanDatabase& database, const ScanSummary& scan, Tree& tree, std::string& error) {
    if (scan.directories < 1 || scan.directories > std::numeric_limits<int32_t>::max() - 1) {
        error = database.path() + ": scan " + std::to_string(scan.id) + " holds " +
                std::to_string(scan.directories) + " directories, which cannot be compared";
        return false;
    }
    const auto count = static_cast<size_t>(scan.directories);
    tree.root = scan.root;
    tree.parent.reserve(count);
    tree.name_at.reserve(count + 1);
    tree.figures.reserve(count);
    tree.name_at.push_back(0);
    try {
        sql::Statement rows(
            database.connection(),
            directory_row_query(DirectoryColumns::figures, "WHERE scan = ? ORDER BY idx"));
        rows.bind(1, scan.id);
        while (rows.step()) {
            const auto k = static_cast<int64_t>(tree.parent.size());
            const ScannedDirectory row = directory_of_row(rows, DirectoryColumns::figures);
            // The pre-order puts every parent before its children; anything else is a
            // damaged scan, and a walk up its parents might never end.
            if (row.index != k || k >= scan.directories ||
                (k == 0 ? row.parent != -1 : row.parent < 0 || row.parent >= k)) {
                error = database.path() + ": scan " + std::to_string(scan.id) +
                        " is damaged (directory " + std::to_string(k) + " out of order)";
                return false;
            }
            tree.parent.push_back(static_cast<int32_t>(row.parent));
            tree.names += row.native_name;
            tree.name_at.push_back(tree.names.size());
            tree.figures.push_back(growth_figures_of(row));
        }
    } catch (const sql::Failure& failure) {
        error = failure.what();
        return false;
    }
    if (tree.parent.size() != count) {
        error = database.path() + ": scan " + std::to_string(scan.id) + " is damaged (" +
                std::to_string(tree.parent.size()) + " of its " + std::to_string(count) +
                " directories)";
        return false;
    }
    for (size_t k = count - 1; k > 0; --k) {
        tree.figures[static_cast<size_t>(tree.parent[k])].cum_files += tree.figures[k].cum_files;
    }
    return true;
}

std::string drive_text(const ScanSummary& scan) {
    return "drive " + std::string(1, scan.drive) + ": (" + shown_name(scan.root) + ")";
}

} // namespace

std::optional<ScanComparison> compare_scans(ScanDatabase& database, int64_t older, int64_t newer,
                                            Measure measure, std::string& error) {
    error.clear();
    ScanComparison comparison;
    comparison.measure_ = measure;
    for (auto [id, summary] : {std::pair{older, &comparison.older_}, {newer, &comparison.newer_}}) {
        std::optional<ScanSummary> scan = complete_scan(database, id, error);
        if (!scan) {
            if (error.empty()) {
                error = database.path() + ": no complete scan " + std::to_string(id);
            }
            return std::nullopt;
        }
        *summary = std::move(*scan);
    }
    const ScanSummary& a = comparison.older_;
    const ScanSummary& b = comparison.newer_;
    if (a.drive != b.drive || a.root != b.root) {
        error = "scan " + std::to_string(a.id) + " is of " + drive_text(a) + " and scan " +
                std::to_string(b.id) + " of " + drive_text(b) +
                ": scans of different drives are never compared";
        return std::nullopt;
    }
    if (a.id == b.id || a.finished_ns > b.finished_ns ||
        (a.finished_ns == b.finished_ns && a.id > b.id)) {
        error = "scan " + std::to_string(a.id) + " did not end before scan " +
                std::to_string(b.id) + ": give the older scan first";
        return std::nullopt;
    }
    comparison.options_note_ = options_note(a.options, b.options);

    ScanComparison::Tree& before = comparison.older_tree_;
    ScanComparison::Tree& now = comparison.newer_tree_;
    // The older scan is read on a thread and a connection of its own while this one reads the
    // newer: the two reads are most of the comparison's time. A database that cannot be
    // opened twice is read on this connection alone.
    std::string older_error;
    bool older_read = false;
    std::unique_ptr<ScanDatabase> second =
        ScanDatabase::open_for_reading(database.address(), older_error);
    std::thread older_reader;
    if (second) {
        older_reader =
            std::thread([&] { older_read = load_tree(*second, a, before, older_error); });
    }
    const bool newer_read = load_tree(database, b, now, error);
    if (older_reader.joinable()) {
        older_reader.join();
    } else {
        older_read = load_tree(database, a, before, older_error);
    }
    if (!older_read || !newer_read) {
        if (!older_read) {
            error = older_error;
        }
        return std::nullopt;
    }

    // The newer scan's directories in pre-order: each one's match is looked up below its
    // parent's match, so the roots match and a directory below an added one is added too.
    std::vector<DirectoryChange>& changes = comparison.changes_;
    std::vector<char> matched(static_cast<size_t>(before.size()), 0);
    {
        const PathTable table(before);
        std::vector<int32_t>& match = comparison.match_;
        match.assign(static_cast<size_t>(now.size()), -1);
        match[0] = 0;
        matched[0] = 1;
        for (int32_t k = 1; k < now.size(); ++k) {
            const int32_t parent_match =
                match[static_cast<size_t>(now.parent[static_cast<size_t>(k)])];
            if (parent_match >= 0) {
                const int32_t found = table.find(parent_match, now.name(k));
                if (found >= 0 && matched[static_cast<size_t>(found)] == 0) {
                    match[static_cast<size_t>(k)] = found;
                    matched[static_cast<size_t>(found)] = 1;
                }
            }
        }
        for (int32_t k = 0; k < now.size(); ++k) {
            const int32_t j = match[static_cast<size_t>(k)];
            if (j < 0 ||
                !(now.figures[static_cast<size_t>(k)] == before.figures[static_cast<size_t>(j)])) {
                changes.push_back({k, j});
            }
        }
    }
    for (int32_t j = 0; j < before.size(); ++j) {
        if (matched[static_cast<size_t>(j)] == 0) {
            changes.push_back({-1, j});
        }
    }

    // Sorting on a key of their own keeps the sort off the figures' scattered rows.
    struct Ranked {
        int64_t size;
        int64_t order;
        DirectoryChange change;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(changes.size());
    const int64_t after_newer = now.size();
    for (const DirectoryChange& change : changes) {
        const int64_t delta = comparison.cumulative_change(change);
        // Growth before shrinkage of the same size, then the pre-order.
        const int64_t order = (delta < 0 ? 2 * (after_newer + before.size()) : 0) +
                              (change.newer >= 0 ? change.newer : after_newer + change.older);
        ranked.push_back({magnitude(delta), order, change});
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& x, const Ranked& y) {
        return x.size != y.size ? x.size > y.size : x.order < y.order;
    });
    for (size_t i = 0; i < ranked.size(); ++i) {
        changes[i] = ranked[i].change;
    }
    return comparison;
}

std::optional<GrowthRate> growth_rate(const std::vector<ScanSummary>& all, int64_t free_bytes,
                                      int64_t now_ns) {
    // A live scan follows every change: the rate is drawn from the scans that stay as they are.
    std::vector<ScanSummary> scans;
    std::copy_if(all.begin(), all.end(), std::back_inserter(scans),
                 [](const ScanSummary& scan) { return scan.live != ScanLife::live; });
    if (scans.size() < 3) {
        return std::nullopt;
    }
    GrowthRate rate;
    rate.scans = static_cast<int>(scans.size());
    rate.since_ns = scans.front().finished_ns;
    rate.until_ns = scans.front().finished_ns;
    for (const ScanSummary& scan : scans) {
        rate.since_ns = std::min(rate.since_ns, scan.finished_ns);
        rate.until_ns = std::max(rate.until_ns, scan.finished_ns);
    }
    if (rate.since_ns == rate.until_ns) {
        return std::nullopt;
    }
    // Days from the oldest scan keep the sums small enough for a double's mantissa.
    const double n = static_cast<double>(scans.size());
    double sum_t = 0, sum_tt = 0, sum_a = 0, sum_ta = 0, sum_d = 0, sum_td = 0;
    for (const ScanSummary& scan : scans) {
        const double t = static_cast<double>(scan.finished_ns - rate.since_ns) / ns_per_day;
        const auto apparent = static_cast<double>(scan.apparent_bytes);
        const auto disk = static_cast<double>(scan.disk_bytes);
        sum_t += t;
        sum_tt += t * t;
        sum_a += apparent;
        sum_ta += t * apparent;
        sum_d += disk;
        sum_td += t * disk;
    }
    const double spread = n * sum_tt - sum_t * sum_t;
    rate.apparent_per_day = (n * sum_ta - sum_t * sum_a) / spread;
    rate.disk_per_day = (n * sum_td - sum_t * sum_d) / spread;
    if (rate.disk_per_day > 0 && free_bytes >= 0 &&
        static_cast<double>(rate.until_ns - rate.since_ns) >= ns_per_day) {
        const double days = static_cast<double>(free_bytes) / rate.disk_per_day;
        const double ns = static_cast<double>(now_ns) + days * ns_per_day;
        if (ns < 9.0e18) {
            rate.full_ns = static_cast<int64_t>(ns);
        }
    }
    return rate;
}

std::string signed_figure(int64_t value) {
    // Without this case the loop below would produce no digit and leave a bare sign.
    if (value == 0) {
        return "0";
    }
    // The magnitude as unsigned, so that the smallest value has one too.
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits;
    // Digits come out lowest first, so the text is built backwards and turned round at the end.
    // For −89000 it grows to "000,98", the sign makes it "000,98-", and the reversal gives
    // "-89,000". The comma is put before the fourth, seventh and so on, so a number never begins
    // with one.
    for (int place = 0; magnitude != 0; ++place, magnitude /= 10) {
        if (place > 0 && place % 3 == 0) {
            digits += ',';
        }
        digits += static_cast<char>('0' + magnitude % 10);
    }
    digits += value < 0 ? '-' : '+';
    std::reverse(digits.begin(), digits.end());
    return digits;
}
