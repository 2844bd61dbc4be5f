// The legend rows of `brimscan pie`, by own size and cumulative. The input is the whole tree
// file.
#include "cli/pie_command.h"
#include "tests/fuzz/fuzz_drive.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzDrive& drive = FuzzDrive::get();
    drive.write_tree_file(data, size);
    for (bool cumulative : {false, true}) {
        std::ostringstream out;
        if (pie_command(out, drive.letter(), cumulative) != 0) {
            std::abort();
        }
        const std::string text = out.str();
        if (std::count(text.begin(), text.end(), '\n') != 16) {
            std::abort();
        }
    }
    return 0;
}
