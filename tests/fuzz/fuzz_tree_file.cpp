// The tree file as the core reads it: record by record through TreeFile, every field through
// its accessors, the path helpers, subtree_total and the shared handle's get_dir_name and
// is_top_level. The input is the whole tree file.
#include "scan/size_pass.h"
#include "scan/tree_access.h"
#include "tests/fuzz/fuzz_drive.h"
#include "treefile/formatting.h"
#include "treefile/shared_tree_file.h"
#include "treefile/tree_file.h"
#include "treefile/tree_paths.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
// Keeps the optimiser from dropping reads whose results the target does not use.
volatile size_t sink;
// subtree_total streams through the subtree of each record, so it is tried on a few records.
constexpr int64_t subtree_probes = 8;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzDrive& drive = FuzzDrive::get();
    drive.write_tree_file(data, size);

    TreeFile file;
    if (file.open(drive.letter(), true) != 0) {
        std::abort();
    }
    const int64_t count = file.count();
    if (count != static_cast<int64_t>(size / sizeof(TreeRecord))) {
        std::abort();
    }
    TreeRecord record;
    for (int64_t k = 0; k < count; ++k) {
        if (file.read(k, record) != 0) {
            std::abort();
        }
        const std::string line = record.tree_line.str();
        const std::string path = record.path.str();
        std::string cum = record.cum_size_text.str();
        if (line.size() > 63 || path.size() > 66 || cum.size() > 15 || record.attr.size() > 1) {
            std::abort();
        }
        strip_leading_spaces(cum);
        remove_commas(cum);
        sink = sink + cum.size() + attr_suffix(record.attr.view()).size();
        sink = sink + static_cast<size_t>(path_depth(path)) + last_component(path).size();
        sink = sink + (is_root_path(path) ? 1 : 0) + (in_subtree(path, line) ? 1 : 0);
        sink = sink + format_size_screen(record.own_size.get()).size() +
               format_size_print(record.own_size.get()).size();
        sink = sink + static_cast<size_t>(record.file_count.get() + record.subtree_count.get());
    }
    TreeRecord past;
    if (file.read(count, past) == 0) {
        std::abort(); // nothing may be read past the last whole record
    }
    for (int64_t k = 0; k < count && k < subtree_probes; ++k) {
        const SubtreeTotal t = subtree_total(file, k);
        if (t.count < 1 || t.count > count - k || t.text.size() > 15) {
            std::abort();
        }
    }
    file.close();

    TreeFile& shared = shared_tree_file();
    if (shared.open(drive.letter(), true) != 0) {
        std::abort();
    }
    for (int64_t k = 0; k < count; ++k) {
        sink = sink + get_dir_name(k).size() + (is_top_level(k) ? 1 : 0);
    }
    shared.close();
    return 0;
}
