// The program's scan (one listing per directory, block-wise passes from the end) against the
// literal one, byte for byte, on random trees, with the walk on one thread and on several.
#include "reference_scan.h"
#include "scan/drive_scan.h"
#include "scan_fixture.h"
#include "scan_random_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

int tree_count() {
    const char* text = std::getenv("BRIM_RANDOM_TREES");
    return text != nullptr ? std::atoi(text) : 2000;
}

// Tells which record differs first, for a readable failure.
std::string first_difference(const std::string& expected, const std::string& actual) {
    if (expected.size() != actual.size()) {
        return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size());
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            return "record " + std::to_string(i / 157) + ", byte " + std::to_string(i % 157);
        }
    }
    return "none";
}

// Four runs of seeds, so that the test runner can take them side by side.
class ScanEquivalence : public ::testing::TestWithParam<int> {};

TEST_P(ScanEquivalence, RandomTreesGiveTheLiteralBytes) {
    const int per_run = tree_count() / 4;
    for (int seed = GetParam() * per_run + 1; seed <= (GetParam() + 1) * per_run; ++seed) {
        ScanDrive drive(true);
        build_random_tree(drive.root(), static_cast<uint32_t>(seed));

        scan_drive('C', test_scan_options());
        const std::string sequential = drive.tree_bytes();
        reference_scan_drive('C');
        const std::string literal = drive.tree_bytes();
        ASSERT_EQ(literal, sequential)
            << "seed " << seed << ": " << first_difference(literal, sequential);
        for (int threads : {4, 16}) {
            test_scan_options().walk_threads = threads;
            scan_drive('C', test_scan_options());
            const std::string parallel = drive.tree_bytes();
            ASSERT_EQ(literal, parallel) << "seed " << seed << " (" << threads
                                         << " threads): " << first_difference(literal, parallel);
        }
        test_scan_options().walk_threads = 0;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ScanEquivalence, ::testing::Values(0, 1, 2, 3));

} // namespace
