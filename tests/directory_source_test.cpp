// Directories read from a tree file through the one reader: the order across blocks, short and
// out-of-range reads, early stops, a file that is not open, and the fields of a record.
#include "platform/io_codes.h"
#include "temp_dir.h"
#include "treefile/tree_file_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// A tree file of n records, record k with own size 1000 + k, followed by `tail` stray bytes.
class RecordsOnDisk {
  public:
    // Records are written as their raw bytes, just as they lie in memory. The stream closes when
    // the constructor returns, so the file is complete before a test opens it.
    explicit RecordsOnDisk(int n, size_t tail = 0) {
        std::ofstream out(path(), std::ios::binary);
        for (int k = 0; k < n; ++k) {
            TreeRecord record;
            // Path and size both follow from k, which lets read() check that each record arrives
            // under its own number.
            record.path.set("C:\\D" + std::to_string(k));
            record.own_size.set(1000 + k);
            out.write(reinterpret_cast<const char*>(&record), sizeof record);
        }
        out << std::string(tail, 'x');
    }
    std::string path() const { return temp_ / "BRV32.TRE"; }

  private:
    // Holds the directory that path() points into, so the object must outlive the TreeFile's use
    // of it.
    TempDir temp_;
};

// The outcome of one read: its code, and the record numbers in the order they were handed over.
struct Read {
    int code = -1;
    std::vector<int64_t> visited;
};

// The visit returns false once stop_after records have come, and the record that stops the read is
// itself counted. With the default the limit is never reached.
Read read(DirectorySource& source, int64_t first, int64_t end, size_t stop_after = SIZE_MAX) {
    Read result;
    result.code = source.read(first, end, [&](int64_t k, const Directory& directory) {
        EXPECT_EQ(directory.own_size, 1000 + k);
        EXPECT_EQ(directory.path, "C:\\D" + std::to_string(k));
        result.visited.push_back(k);
        return result.visited.size() < stop_after;
    });
    return result;
}

// Counts from first up to but not including end, like the reads it is compared with; it is empty
// when the two are equal.
std::vector<int64_t> range(int64_t first, int64_t end) {
    std::vector<int64_t> ks;
    for (int64_t k = first; k < end; ++k) {
        ks.push_back(k);
    }
    return ks;
}

} // namespace

TEST(TreeFileSource, ReadsEveryDirectoryInOrderAcrossBlocks) {
    const RecordsOnDisk disk(1300);
    TreeFile file;
    ASSERT_EQ(file.open_native(disk.path(), true), io::ok);
    TreeFileSource source(file);
    EXPECT_EQ(source.count(), 1300);
    // The whole file, a stretch that starts and ends in the middle, and the last record alone.
    for (auto [first, end] : {std::pair<int64_t, int64_t>{0, 1300}, {500, 1030}, {1299, 1300}}) {
        const Read got = read(source, first, end);
        EXPECT_EQ(got.code, io::ok) << first;
        EXPECT_EQ(got.visited, range(first, end)) << first;
    }
}

TEST(TreeFileSource, AShortOrOutOfRangeReadHandsOverWhatCameThenFails) {
    const RecordsOnDisk disk(5, 100); // a partial sixth record does not count
    TreeFile file;
    ASSERT_EQ(file.open_native(disk.path(), true), io::ok);
    TreeFileSource source(file);
    EXPECT_EQ(source.count(), 5);
    struct Case {
        int64_t first, end;
        int code;
        std::vector<int64_t> visited;
    };
    // Records before the end are still delivered when a range runs past it: 3 to 8 visits 3 and 4,
    // then fails. An empty range at the end succeeds. A negative start visits nothing, even though
    // records 0 and 1 exist.
    const Case cases[] = {
        {0, 5, io::ok, range(0, 5)}, {3, 8, io::read_error, range(3, 5)},
        {5, 5, io::ok, {}},          {5, 6, io::read_error, {}},
        {6, 7, io::read_error, {}},  {-1, 2, io::read_error, {}},
    };
    for (const Case& c : cases) {
        const Read got = read(source, c.first, c.end);
        EXPECT_EQ(got.code, c.code) << c.first << ".." << c.end;
        EXPECT_EQ(got.visited, c.visited) << c.first << ".." << c.end;
    }
}

TEST(TreeFileSource, AVisitThatStopsEndsTheReadWithoutAnError) {
    const RecordsOnDisk disk(600);
    TreeFile file;
    ASSERT_EQ(file.open_native(disk.path(), true), io::ok);
    TreeFileSource source(file);
    // The third visit, record 12, asks to stop. The code is still io::ok, so a caller cannot tell
    // an early stop from a full read by the code alone.
    const Read got = read(source, 10, 600, 3);
    EXPECT_EQ(got.code, io::ok);
    EXPECT_EQ(got.visited, range(10, 13));
}

TEST(TreeFileSource, ReadsOneDirectoryByItsNumber) {
    const RecordsOnDisk disk(3);
    TreeFile file;
    ASSERT_EQ(file.open_native(disk.path(), true), io::ok);
    TreeFileSource source(file);
    int64_t own = 0;
    EXPECT_EQ(source.read_one(2, [&](const Directory& d) { own = d.own_size; }), io::ok);
    EXPECT_EQ(own, 1002);
    // There are records 0 to 2 only, so the callback must not run at all for number 3.
    EXPECT_EQ(source.read_one(3, [&](const Directory&) { ADD_FAILURE(); }), io::read_error);
}

TEST(TreeFileSource, AFileThatIsNotOpenCannotBeRead) {
    TreeFile file;
    TreeFileSource source(file);
    // A count of -1 keeps a file that is not open apart from an open one without records, and
    // reading it has a code of its own.
    EXPECT_EQ(source.count(), -1);
    EXPECT_EQ(read(source, 0, 1).code, io::not_open);
}

TEST(Directory, TakesEveryFieldOfTheRecordWithinItsCapacity) {
    TreeRecord record;
    record.tree_line.set("\xB3 \xC0\xC4SYSTEM");
    record.path.set("C:\\WINDOWS\\SYSTEM");
    record.own_size.set(1234567);
    // The cumulative size is stored as text with padding and commas, and comes out as the number
    // 1357912.
    record.cum_size_text.set("   1,357,912");
    record.attr.set("\x12");
    record.file_count.set(300);
    // A negative count must pass through with its sign.
    record.subtree_count.set(-2);
    const Directory d = directory_of(record);
    EXPECT_EQ(d.tree_line, "\xB3 \xC0\xC4SYSTEM");
    EXPECT_EQ(d.path, "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(d.name(), "SYSTEM");
    // The depth equals the number of backslashes here, two in this path and one in "C:\" below, so
    // the root has depth 1 and an empty name.
    EXPECT_EQ(d.depth(), 2);
    EXPECT_EQ(d.attr, "\x12");
    EXPECT_EQ(d.own_size, 1234567);
    EXPECT_EQ(d.cumulative_size, 1357912);
    EXPECT_EQ(d.file_count, 300);
    EXPECT_EQ(d.subtree_count, -2);

    record.path.set("C:\\");
    EXPECT_EQ(directory_of(record).name(), "");
    EXPECT_EQ(directory_of(record).depth(), 1);
    record.tree_line.length = 255; // a damaged length byte reads as the capacity
    record.attr.length = 9;
    EXPECT_EQ(directory_of(record).tree_line.size(), 63u);
    EXPECT_EQ(directory_of(record).attr.size(), 1u);
}

// Leading spaces and commas are skipped, and the digits may exceed 32 bits. Any other character,
// or a space after the first digit, makes the whole text 0 rather than the part read so far: "12
// 3" gives 0, not 12.
TEST(Directory, CumulativeSizeText) {
    const std::pair<std::string, int64_t> cases[] = {
        {std::string(12, ' '), 0},
        {"   1,357,912", 1357912},
        {"0", 0},
        {"5,000,000,000", 5000000000},
        {"12 3", 0},
        {"", 0},
        {"      12x", 0},
        {"  12,x45", 0},
        {" ,12", 12},
        {"-5", 0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(cumulative_size_of(text), value) << '"' << text << '"';
    }
}
