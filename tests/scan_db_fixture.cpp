/*
 * Supplies the scan database tests with a fixed drive of five directories, a way to write it as
 * one complete scan, and raw file bytes for before-and-after comparisons. The overload taking a
 * path opens the database and passes a new writer to the other overload, which adds the
 * directories in the order given. That order must be pre-order, parents before children, for the
 * writer to accept it.
 */
#include "scan_db_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

const std::vector<FixtureDirectory>& fixture_drive() {
    static const std::vector<FixtureDirectory> drive = {
        {0, "", 100, 4096, 2, 1'600'000'000},
        {1, "A", 5'368'709'120, 5'368'713'216, 1, 1'600'000'100},
        {2, "B", 3'221'225'472, 4096, 3, 1'700'000'000, directory_flags::unreadable},
        {2, std::string("caf\xE9", 4), 0, 4096, 0, 1'500'000'000, 0, 0x10},
        {1, "D", 7, 8192, 1, 1'650'000'000,
         directory_flags::mount_point | directory_flags::vanished, 0x11},
    };
    return drive;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int64_t write_scan(ScanWriter& writer, char drive, const std::vector<FixtureDirectory>& directories,
                   int64_t started_ns) {
    bool ok = writer.begin_scan({drive, "/srv/drive", started_ns, R"({"threads":4})"});
    for (const FixtureDirectory& d : directories) {
        // The first failure skips the remaining calls, finish_scan included, so the error reported
        // below is the one that stopped the scan.
        ok = ok && writer.add_directory({d.depth, d.name, d.attr, d.own_apparent, d.own_disk,
                                         d.files, d.newest_mtime, d.flags});
    }
    ok = ok && writer.finish_scan(started_ns + 1'000'000'000);
    EXPECT_TRUE(ok) << writer.error();
    return ok ? writer.scan_id() : 0;
}

int64_t write_scan(const std::string& path, char drive,
                   const std::vector<FixtureDirectory>& directories, int keep, int64_t batch_rows) {
    std::string error;
    std::unique_ptr<ScanDatabase> database = ScanDatabase::open_for_writing(path, error);
    EXPECT_TRUE(database) << error;
    if (!database) {
        return 0;
    }
    ScanWriter writer(*database, keep, batch_rows);
    return write_scan(writer, drive, directories);
}
