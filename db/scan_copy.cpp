#include "db/scan_copy.h"

#include "platform/io_codes.h"

namespace {

// Rows read per query: a few thousand at a time keeps memory flat on any scan.
constexpr int64_t rows_per_read = 4096;

// The row's figures with its texts owned, to outlive the read that handed it over.
struct HeldRow {
    ScannedDirectory row;
    std::string native_name;
};

} // namespace

std::optional<ScanPlace>
find_scan_directory(ScanRows& source, const std::vector<std::string>& names, std::string& error) {
    int64_t index = 0;
    int64_t end = source.count();
    if (end <= 0) {
        error = source.error();
        return std::nullopt;
    }
    int depth = 0;
    for (const std::string& name : names) {
        // The children of the directory at index follow it, each followed by its subtree.
        int64_t child = index + 1;
        bool found = false;
        while (child < end && !found) {
            int64_t child_end = child + 1;
            const int code = source.read_one(child, [&](const ScannedDirectory& row) {
                child_end = child + std::max<int64_t>(row.cum_dirs, 1);
                found = row.native_name == name;
            });
            if (code != io::ok) {
                error = source.error();
                return std::nullopt;
            }
            if (!found) {
                child = child_end;
            } else {
                index = child;
                end = child_end;
            }
        }
        if (!found) {
            return std::nullopt;
        }
        ++depth;
    }
    return ScanPlace{index, end, depth};
}

bool ScanRowCopier::copy(int64_t first, int64_t end, const Visit& visit) {
    std::vector<HeldRow> held;
    for (int64_t begin = first; begin < end;) {
        const int64_t stop = std::min(end, begin + rows_per_read);
        held.clear();
        const int code = source_.read(begin, stop, [&](int64_t, const ScannedDirectory& row) {
            HeldRow& copy = held.emplace_back(HeldRow{row, std::string(row.native_name)});
            copy.row.name = {};
            return true;
        });
        if (code != io::ok) {
            error_ = source_.error().empty() ? "the scan holds fewer directories than it says"
                                             : source_.error();
            return false;
        }
        // Visited once the read is over, so that visit may use the database meanwhile.
        for (HeldRow& copy : held) {
            copy.row.native_name = copy.native_name;
            names_.resize(static_cast<size_t>(std::max(copy.row.depth, 0)));
            names_.push_back(copy.native_name);
            std::string relative;
            for (size_t i = 1; i < names_.size(); ++i) {
                relative += (i > 1 ? "/" : "") + names_[i];
            }
            if (!visit(copy.row, relative)) {
                return false;
            }
        }
        begin = stop;
    }
    return true;
}
