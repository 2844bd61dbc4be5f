// The listing of `brimscan tree`: every record as a row of text, converted to UTF-8. The input
// is the whole tree file.
#include "cli/tree_listing.h"
#include "scan/drive_source.h"
#include "tests/fuzz/fuzz_drive.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzDrive& drive = FuzzDrive::get();
    drive.write_tree_file(data, size);
    // The tree file as brimscan tree --tree-file reads it.
    const std::unique_ptr<DriveSource> source = open_drive_source(
        drive.letter(), ScanOptions{},
        SourceRequest{.without_tree_file = WithoutTreeFile::show_recorded, .tree_file_only = true});
    if (source->count() < 0 || source->hold_open() != 0) {
        std::abort();
    }
    std::ostringstream out;
    if (write_tree_listing(*source, source->measure(), out) != 0) {
        std::abort(); // every record of the file is read
    }
    source->release();
    // The caption and one line per record.
    const std::string text = out.str();
    if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) < 1 + size / 157) {
        std::abort();
    }
    return 0;
}
