/*
 * Checks a list of tree records against itself, with no reference to the disk it came from. A
 * forward pass rebuilds depths, parents and subtree ends from the paths. Two backward passes then
 * find later siblings and add up sizes, and a last pass compares each record's stored tree line,
 * count and size text with what was derived. Each pass relies on the arrays filled before it, so
 * their order matters. Faults are collected rather than thrown, so one call can report several.
 */
#include "reliability_tree_check.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace {

// The root's own path "C:\" also holds one backslash, the same as "C:\A", so tree_faults leaves
// the root at 0 instead of calling this for it.
int depth_of(const std::string& path) {
    return static_cast<int>(std::count(path.begin(), path.end(), '\\'));
}

std::string name_of(const std::string& path) {
    return path.substr(path.rfind('\\') + 1);
}

// The number a cumulative-size text shows; -1 when it is not spaces, digits and commas.
int64_t shown_number(const std::string& text) {
    int64_t value = 0;
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            digits = true;
        } else if (c != ' ' && c != ',') {
            return -1;
        }
    }
    return digits ? value : -1;
}

} // namespace

std::vector<std::string> tree_faults(const std::vector<TreeRecord>& records) {
    std::vector<std::string> faults;
    // Stops at 20 entries, since one misplaced record can upset many others. It reads records[k],
    // so an empty list has to be reported without it.
    auto fault = [&](size_t k, const std::string& what) {
        if (faults.size() < 20) {
            faults.push_back("record " + std::to_string(k) + " (" + records[k].path.str() +
                             "): " + what);
        }
    };
    const size_t n = records.size();
    if (n == 0) {
        faults.push_back("no records");
        return faults;
    }
    if (records[0].path.str() != "C:\\" || records[0].tree_line.str() != "\\ (ROOT)" ||
        records[0].attr.str() != " ") {
        fault(0, "not the root record");
    }

    // Parents, depths (the root counts as 0 here) and the end of every subtree run, in one
    // pass with a stack.
    std::vector<int> depth(n, 0);
    // A run still open when the records end keeps n as its end.
    std::vector<size_t> parent(n, 0), run_end(n, n);
    std::vector<size_t> open{0};
    std::map<size_t, std::set<std::string>> names_below;
    for (size_t k = 1; k < n; ++k) {
        const std::string path = records[k].path.str();
        depth[k] = depth_of(path);
        if (path.size() > 66 || !path.starts_with("C:\\") || path.ends_with("\\") ||
            path.find("\\\\") != std::string::npos || path.find('\0') != std::string::npos) {
            fault(k, "malformed path");
        }
        // Closes directories that cannot contain record k; the root is never popped. For C:\A,
        // C:\A\X, C:\B as records 1 to 3, B closes both X and A at 3, giving A a run of 2, itself
        // included.
        while (open.size() > 1 && depth[open.back()] >= depth[k]) {
            run_end[open.back()] = k;
            open.pop_back();
        }
        parent[k] = open.back();
        const std::string parent_path = records[parent[k]].path.str();
        // Only the root's path keeps its trailing backslash; cutting "C:\A" at the last one would
        // give "C:".
        const std::string expected_parent =
            depth[k] == 1 ? std::string("C:\\") : path.substr(0, path.rfind('\\'));
        if (parent_path != expected_parent || depth[k] != depth[parent[k]] + 1) {
            fault(k, "not below the record before it in pre-order");
        }
        if (!names_below[parent[k]].insert(name_of(path)).second) {
            fault(k, "name given twice in one directory");
        }
        const auto attr =
            static_cast<unsigned char>(records[k].attr.size() ? records[k].attr.chars[0] : 0);
        if (records[k].attr.size() != 1 ||
            !((attr >= 0x10 && attr <= 0x17) || (attr >= 0x30 && attr <= 0x37))) {
            fault(k, "attribute is not a directory's");
        }
        open.push_back(k);
    }

    // Later siblings, from the end: seen[d] tells whether a record of depth d follows before
    // the next shallower one.
    std::vector<bool> later_sibling(n, false);
    std::vector<bool> seen(80, false);
    for (size_t k = n; k-- > 1;) {
        const int d = depth[k];
        later_sibling[k] = seen[d];
        seen[d] = true;
        // Deeper levels seen so far lie under record k or after it, so they are no siblings of
        // deeper records that come earlier.
        std::fill(seen.begin() + d + 1, seen.end(), false);
    }

    std::vector<int64_t> total(n, 0);
    std::vector<bool> saturated(n, false);
    // Children follow their parent, so going backwards each total is complete before it is added
    // to the parent's.
    for (size_t k = n; k-- > 0;) {
        total[k] += records[k].own_size.get();
        saturated[k] = saturated[k] || records[k].own_size.get() == 2147483647;
        if (k > 0) {
            total[parent[k]] += total[k];
            saturated[parent[k]] = saturated[parent[k]] || saturated[k];
        }
    }

    for (size_t k = 0; k < n; ++k) {
        const TreeRecord& r = records[k];
        if (k > 0) {
            std::string expected;
            // Builds the indent from the nearest ancestor outwards, leaving out the root. If A has
            // a later sibling and X is its last child, X's line is "\xB3 \xC0\xC4X".
            for (size_t a = parent[k]; a != 0; a = parent[a]) {
                expected.insert(0, later_sibling[a] ? "\xB3 " : "  ");
            }
            expected += later_sibling[k] ? "\xC3\xC4" : "\xC0\xC4";
            expected += name_of(r.path.str());
            expected = expected.substr(0, 63);
            if (r.tree_line.str() != expected) {
                fault(k, "tree line is not the final one");
            }
        }
        const int64_t run = static_cast<int64_t>(run_end[k] - k);
        if (r.subtree_count.get() != std::min<int64_t>(run, 32767)) {
            fault(k, "subtree count " + std::to_string(r.subtree_count.get()) + " for a run of " +
                         std::to_string(run));
        }
        if (r.file_count.get() < 0 || r.own_size.get() < 0) {
            fault(k, "negative count or size");
        }
        const std::string cum = r.cum_size_text.str();
        if (cum.size() < 12) {
            fault(k, "cumulative size narrower than 12");
        } else if (!saturated[k]) {
            // A blank text means nothing below adds bytes: 20 own bytes alone must be blank, but
            // with 30 below, the text must show 50.
            const bool blank = cum == std::string(12, ' ');
            const int64_t shown = shown_number(cum);
            const bool agrees = blank ? total[k] == r.own_size.get()
                                      : total[k] != r.own_size.get() &&
                                            shown == std::min<int64_t>(total[k], 999'999'999'999);
            if (!agrees) {
                fault(k,
                      "cumulative size '" + cum + "' for " + std::to_string(total[k]) + " bytes");
            }
        }
    }
    return faults;
}
