#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/drives.h"
#include "platform/io_codes.h"
#include "platform/record_file.h"
#include "temp_dir.h"

TEST(RecordFile, DosCodesForMissingPathsFilesAndReadsPastTheEnd) {
    TempDir dir;
    set_drive_map({{'C', dir.path()}});
    RecordFile file(4);
    EXPECT_EQ(file.open("C:\\BRIM\\BRV32.TRE"), io::path_not_found);
    EXPECT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::path_not_found);
    dir.make_dirs("BRIM");
    EXPECT_EQ(file.open("C:\\BRIM\\BRV32.TRE"), io::file_not_found);
    EXPECT_EQ(file.read(nullptr), io::not_open);

    ASSERT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::ok);
    EXPECT_EQ(file.write("abcd"), io::ok);
    EXPECT_EQ(file.write("efgh"), io::ok);
    EXPECT_EQ(file.size(), 2);
    char buffer[4];
    EXPECT_EQ(file.seek(1), io::ok);
    EXPECT_EQ(file.read(buffer), io::ok);
    EXPECT_EQ(std::string(buffer, 4), "efgh");
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.read(buffer), io::read_error);
    EXPECT_EQ(file.seek(3), io::read_error);
    EXPECT_EQ(file.close(), io::ok);

    // Creating again truncates.
    ASSERT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::ok);
    EXPECT_EQ(file.size(), 0);
}

TEST(RecordFile, PlantedLinksDirectoriesAndFifosAreRefusedWithCode5) {
    TempDir dir;
    dir.make_dirs("elsewhere");
    dir.make_file("elsewhere/victim", 10);
    RecordFile file(4);

    // BRV32.TRE replaced by a link: never followed, the target stays as it was.
    dir.make_dirs("c1/BRIM");
    symlink((dir / "elsewhere/victim").c_str(), (dir / "c1/BRIM/BRV32.TRE").c_str());
    set_drive_map({{'C', dir / "c1"}});
    EXPECT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::access_denied);
    EXPECT_EQ(file.open("C:\\BRIM\\BRV32.TRE"), io::access_denied);
    EXPECT_EQ(std::filesystem::file_size(dir / "elsewhere/victim"), 10u);

    // BRIM itself a link to another directory.
    dir.make_dirs("c2");
    symlink((dir / "elsewhere").c_str(), (dir / "c2/BRIM").c_str());
    set_drive_map({{'C', dir / "c2"}});
    EXPECT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::access_denied);
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere/BRV32.TRE"));

    // A tree file that is a directory, or a FIFO (which must not block).
    dir.make_dirs("c3/BRIM/BRV32.TRE");
    set_drive_map({{'C', dir / "c3"}});
    EXPECT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::access_denied);
    dir.make_dirs("c4/BRIM");
    mkfifo((dir / "c4/BRIM/BRV32.TRE").c_str(), 0644);
    set_drive_map({{'C', dir / "c4"}});
    EXPECT_EQ(file.open("C:\\BRIM\\BRV32.TRE"), io::access_denied);
    EXPECT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::access_denied);
}

TEST(RecordFile, ReadOnlyDirectoryRefusesCreation) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes everywhere";
    }
    TempDir dir;
    dir.make_dirs("BRIM");
    chmod((dir / "BRIM").c_str(), 0555);
    set_drive_map({{'C', dir.path()}});
    RecordFile file(4);
    EXPECT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::access_denied);
}
