/*
 * Checks fixed-length record files that are opened by DOS path: the code returned for each
 * failure, the refusal of links and special files, the choice between two copies of the tree file,
 * and the modes of what is created. A path such as C:\BRIM\BRV32.TRE is resolved through the drive
 * map, so each test points C at a temporary directory of its own before it opens anything. The map
 * and the environment are shared by the whole process. The tests that hold a TreeFileOnDrive want
 * the drive's own BRIM used.
 */
#include "platform/record_file.h"

#include "platform/brim_dir.h"
#include "platform/drives.h"
#include "platform/io_codes.h"
#include "temp_dir.h"
#include "tree_on_drive.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

TEST(RecordFile, DosCodesForMissingPathsFilesAndReadsPastTheEnd) {
    TempDir dir;
    set_drive_map({{'C', dir.path()}});
    // Records are 4 bytes long; size and seek count records, not bytes, and positions start at 0.
    RecordFile file(4);
    // While BRIM is missing the path is at fault; once it exists, the same call blames the file.
    EXPECT_EQ(file.open("C:\\BRIM\\BRV32.TRE"), io::path_not_found);
    EXPECT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::path_not_found);
    dir.make_dirs("BRIM");
    EXPECT_EQ(file.open("C:\\BRIM\\BRV32.TRE"), io::file_not_found);
    // The open failed, so the read must report not_open without touching the null buffer.
    EXPECT_EQ(file.read(nullptr), io::not_open);

    ASSERT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::ok);
    EXPECT_EQ(file.write("abcd"), io::ok);
    EXPECT_EQ(file.write("efgh"), io::ok);
    EXPECT_EQ(file.size(), 2);
    char buffer[4];
    EXPECT_EQ(file.seek(1), io::ok);
    EXPECT_EQ(file.read(buffer), io::ok);
    EXPECT_EQ(std::string(buffer, 4), "efgh");
    // The end is reported as soon as the last record has been read, not after a failed read as
    // with C's feof.
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.read(buffer), io::read_error);
    // Two records of 4 bytes end at position 2, so 3 lies beyond the end.
    EXPECT_EQ(file.seek(3), io::read_error);
    EXPECT_EQ(file.close(), io::ok);

    // Creating again truncates.
    ASSERT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::ok);
    EXPECT_EQ(file.size(), 0);
}

TEST(RecordFile, PlantedLinksDirectoriesAndFifosAreRefusedWithCode5) {
    const TreeFileOnDrive on_drive;
    TempDir dir;
    dir.make_dirs("elsewhere");
    dir.make_file("elsewhere/victim", 10);
    // One object serves all the cases: each call below is expected to fail, so there is nothing to
    // close in between.
    RecordFile file(4);

    // BRV32.TRE replaced by a link: never followed, the target stays as it was.
    dir.make_dirs("c1/BRIM");
    symlink((dir / "elsewhere/victim").c_str(), (dir / "c1/BRIM/BRV32.TRE").c_str());
    set_drive_map({{'C', dir / "c1"}});
    EXPECT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::access_denied);
    EXPECT_EQ(file.open("C:\\BRIM\\BRV32.TRE"), io::access_denied);
    // Still 10 bytes: create did not truncate the file through the link.
    EXPECT_EQ(std::filesystem::file_size(dir / "elsewhere/victim"), 10u);

    // BRIM itself a link to another directory.
    dir.make_dirs("c2");
    symlink((dir / "elsewhere").c_str(), (dir / "c2/BRIM").c_str());
    set_drive_map({{'C', dir / "c2"}});
    EXPECT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::access_denied);
    // The refusal must also come before anything is made in the directory behind the link.
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere/BRV32.TRE"));

    // A tree file that is a directory, or a FIFO (which must not block).
    dir.make_dirs("c3/BRIM/BRV32.TRE");
    set_drive_map({{'C', dir / "c3"}});
    EXPECT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::access_denied);
    dir.make_dirs("c4/BRIM");
    // A plain open of a FIFO for reading waits until a writer appears, and none ever does here, so
    // a blocking open would hang the test.
    mkfifo((dir / "c4/BRIM/BRV32.TRE").c_str(), 0644);
    set_drive_map({{'C', dir / "c4"}});
    EXPECT_EQ(file.open("C:\\BRIM\\BRV32.TRE"), io::access_denied);
    EXPECT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::access_denied);
}

TEST(RecordFile, ReadOnlyDirectoryRefusesCreation) {
    // Root is not held back by permission bits, so mode 0555 would refuse nothing.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes everywhere";
    }
    // The drive's own BRIM, asked for: a user who may not write it is refused.
    const TreeFileOnDrive on_drive;
    TempDir dir;
    dir.make_dirs("BRIM");
    chmod((dir / "BRIM").c_str(), 0555);
    set_drive_map({{'C', dir.path()}});
    RecordFile file(4);
    EXPECT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::access_denied);
}

// A view reads the newer of the drive's own tree file and the per-user one, whichever of the
// two it may read; writing goes to the drive's own BRIM when the user owns the drive.
TEST(RecordFile, ReadingTakesTheNewerOfTheDrivesOwnAndThePerUserFile) {
    TempDir dir;
    dir.make_dirs("c");
    set_drive_map({{'C', dir / "c"}});
    // Set before per_user_brim_dir is called, since the path expected below lies under this cache
    // directory.
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    const std::string own = dir / "c/BRIM/BRV32.TRE";
    const std::string per_user = per_user_brim_dir(dir / "c") + "/BRV32.TRE";
    ASSERT_EQ(per_user,
              dir / "cache/brimview/drives/" + escaped_root_name(dir / "c") + "/BRIM/BRV32.TRE");
    // The temporary stream is closed at the end of its own statement, before the time is set; a
    // later flush would move the modification time to now. Fixed times make "newer" independent of
    // the clock.
    auto put = [](const std::string& path, const char* text, time_t when) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        const timespec times[2] = {{when, 0}, {when, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    // Each call opens afresh, so the choice of file is made again. The result is the record's four
    // characters, or "code N" when the open fails.
    auto read_text = [](bool read_only) {
        RecordFile file(4);
        std::string text(4, '?');
        const int code = file.open("C:\\BRIM\\BRV32.TRE", read_only);
        return code != io::ok ? "code " + std::to_string(code) : (file.read(text.data()), text);
    };
    put(per_user, "USER", 2000);
    EXPECT_EQ(read_text(true), "USER") << "only the per-user file";
    put(own, "OWN.", 1000);
    EXPECT_EQ(read_text(true), "USER") << "the per-user file is newer";
    put(own, "OWN.", 3000);
    EXPECT_EQ(read_text(true), "OWN.") << "the drive's own is newer";
    put(per_user, "USER", 4000);
    // The per-user file is newer, 4000 against 3000, yet an open for writing must not take it.
    EXPECT_EQ(read_text(false), "OWN.") << "writing goes to the drive the user owns";
    std::filesystem::remove(own);
    EXPECT_EQ(read_text(true), "USER") << "the drive's own has gone";
    // A link planted for the per-user BRIM is not followed.
    std::filesystem::remove_all(dir / "cache/brimview/drives");
    dir.make_dirs("elsewhere/" + escaped_root_name(dir / "c") + "/BRIM");
    // At 5000 against 1000 this file would win by age, so reading "OWN." below shows that the link
    // was not followed.
    put(dir / "elsewhere/" + escaped_root_name(dir / "c") + "/BRIM/BRV32.TRE", "LINK", 5000);
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "cache/brimview/drives");
    put(own, "OWN.", 1000);
    EXPECT_EQ(read_text(true), "OWN.") << "a link for the per-user directory";
    unsetenv("XDG_CACHE_HOME");
}

TEST(RecordFile, TreeFileIsMade0600AndBrim0700) {
    const TreeFileOnDrive on_drive;
    TempDir dir;
    set_drive_map({{'C', dir.path()}});
    ASSERT_EQ(make_directory("C:\\BRIM"), io::ok);
    RecordFile file(4);
    ASSERT_EQ(file.create("C:\\BRIM\\BRV32.TRE"), io::ok);
    struct stat st {};
    ASSERT_EQ(stat((dir / "BRIM").c_str(), &st), 0);
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. Under
    // a umask of 022, the usual 0777 and 0666 would end as 0755 and 0644, so both modes have to be
    // asked for explicitly.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat((dir / "BRIM/BRV32.TRE").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}
