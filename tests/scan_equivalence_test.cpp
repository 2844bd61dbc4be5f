// The program's scan (one listing per directory, block-wise passes from the end) against the
// literal one, byte for byte, on random trees, with the walk on one thread and on several.
#include "reference_scan.h"
#include "scan/drive_scan.h"
#include "scan_fixture.h"
#include "scan_random_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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
        // Listing threads held to one directory ahead set their work aside and take the next
        // directories from each other all the time.
        const int64_t ahead = ScanOptions{}.walk_ahead;
        for (auto [threads, listed_ahead] : {std::pair{4, ahead}, {16, ahead}, {16, int64_t{1}}}) {
            test_scan_options().walk_threads = threads;
            test_scan_options().walk_ahead = listed_ahead;
            scan_drive('C', test_scan_options());
            const std::string parallel = drive.tree_bytes();
            ASSERT_EQ(literal, parallel)
                << "seed " << seed << " (" << threads << " threads, " << listed_ahead
                << " ahead): " << first_difference(literal, parallel);
        }
        test_scan_options() = ScanOptions{};
        test_scan_options().walk_threads = 0;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ScanEquivalence, ::testing::Values(0, 1, 2, 3));

// The walk names only subdirectories, but a file's DOS name can still decide a subdirectory's
// unique suffix; and a directory wide enough for its entries to be examined on several threads.
TEST(ScanEquivalenceNames, FilesThatTakeASubdirectorysDosNameGiveTheLiteralBytes) {
    struct Case {
        const char* what;
        std::vector<std::string> dirs;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases = {
        {"a file before a directory of the same DOS name", {"x\\y"}, {"x?y"}},
        {"a file holding the suffix a directory would take", {"x?z", "x\\z"}, {"x?z~2"}},
        {"a plain file with a suffix-like name", {"b", "b~3"}, {"b~2", "c"}},
        {"no file shares a stem", {"caf\xc3\xa9", "x?q", "x\\q"}, {"file", "q~2"}},
    };
    for (const Case& c : cases) {
        ScanDrive drive(true);
        for (const std::string& dir : c.dirs) {
            drive.dir("TOP/" + dir);
            drive.file("TOP/" + dir + "/inside", 7);
        }
        for (const std::string& file : c.files) {
            drive.file("TOP/" + file, 11);
        }
        reference_scan_drive('C');
        const std::string literal = drive.tree_bytes();
        for (int threads : {0, 4, 16}) {
            test_scan_options().walk_threads = threads;
            scan_drive('C', test_scan_options());
            const std::string scanned = drive.tree_bytes();
            EXPECT_EQ(literal, scanned)
                << c.what << ", " << threads << " threads: " << first_difference(literal, scanned);
        }
        test_scan_options().walk_threads = 0;
    }
}

// A tree whose subtrees outgrow what the listing threads may list ahead: a thread whose
// output is not read next sets the rest of its work aside, to be taken up when it is.
TEST(ScanEquivalenceNames, ListingThreadsHeldCloseGiveTheSameBytes) {
    ScanDrive drive(true);
    const std::function<void(const std::string&, int)> grow = [&](const std::string& dir,
                                                                  int levels) {
        drive.file(dir + "/f", levels);
        for (int i = 0; levels > 0 && i < 9; ++i) {
            grow(dir + "/d" + std::to_string(i), levels - 1);
        }
    };
    grow("TOP", 4);                       // 7,381 directories
    scan_drive('C', test_scan_options()); // one thread, as the random trees check it
    const std::string sequential = drive.tree_bytes();
    for (const int64_t ahead : {1, 100, 1000}) {
        test_scan_options().walk_threads = 16;
        test_scan_options().walk_ahead = ahead;
        scan_drive('C', test_scan_options());
        const std::string scanned = drive.tree_bytes();
        EXPECT_EQ(sequential, scanned)
            << ahead << " ahead: " << first_difference(sequential, scanned);
    }
    test_scan_options() = ScanOptions{};
    test_scan_options().walk_threads = 0;
}

// More entries than one thread examines alone, with subdirectories among the files: 9,000
// are examined in one list on the helpers' threads, 40,000 in three, each list's names read
// while the one before is examined. Subdirectories of one DOS stem spread over every list
// take their unique suffixes from the whole listing, in its order.
TEST(ScanEquivalenceNames, AWideDirectoryGivesTheLiteralBytes) {
    for (const int width : {9000, 40000}) {
        ScanDrive drive(true);
        for (int i = 0; i < width; ++i) {
            drive.file("WIDE/f" + std::to_string(i), i % 977);
            if (i % 900 == 0) {
                drive.dir("WIDE/d" + std::to_string(i));
                drive.file("WIDE/d" + std::to_string(i) + "/x", i);
            }
            if (i % 4000 == 1) {
                drive.dir("WIDE/subdirectory" + std::to_string(i));
                drive.file("WIDE/subdirectory" + std::to_string(i) + "/y", i + 1);
            }
        }
        reference_scan_drive('C');
        const std::string literal = drive.tree_bytes();
        for (int threads : {0, 4, 16}) {
            test_scan_options().walk_threads = threads;
            scan_drive('C', test_scan_options());
            const std::string scanned = drive.tree_bytes();
            EXPECT_EQ(literal, scanned) << width << " entries, " << threads
                                        << " threads: " << first_difference(literal, scanned);
        }
        test_scan_options().walk_threads = 0;
    }
}

} // namespace
