// The listing of `brimscan tree`: every record as a row of text, converted to UTF-8. The input
// is the whole tree file.
#include "cli/tree_listing.h"
#include "tests/fuzz/fuzz_drive.h"
#include "treefile/tree_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzDrive& drive = FuzzDrive::get();
    drive.write_tree_file(data, size);
    TreeFile file;
    if (file.open(drive.letter(), true) != 0) {
        std::abort();
    }
    std::ostringstream out;
    write_tree_listing(file, out);
    file.close();
    // The caption and one line per record.
    const std::string text = out.str();
    if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) < 1 + size / 157) {
        std::abort();
    }
    return 0;
}
