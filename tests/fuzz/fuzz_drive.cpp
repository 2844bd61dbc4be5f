/*
 * Sets up one temporary directory per process as drive C and rewrites its tree file for each
 * input. The first call to get makes the directory and maps it, later calls return the same
 * object, and an exit handler deletes the directory.
 */
#include "tests/fuzz/fuzz_drive.h"

#include "platform/drives.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

#ifdef BRIM_FUZZ_GUI
#include <QApplication>
#endif

namespace {
std::string made_root;
void remove_root() {
    std::error_code error;
    std::filesystem::remove_all(made_root, error);
}
} // namespace

FuzzDrive& FuzzDrive::get() {
    static FuzzDrive drive;
    return drive;
}

FuzzDrive::FuzzDrive() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brimfuzz-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    root_ = buffer.data();
    // The exit handler runs after the static drive is destroyed, so it needs this copy of the
    // path.
    made_root = root_;
    std::atexit(remove_root);
    std::filesystem::create_directory(root_ + "/BRIM");
    tree_file_ = root_ + "/BRIM/BRV32.TRE";
    set_drive_map({{'C', root_}});
}

void FuzzDrive::write_tree_file(const uint8_t* data, size_t size) {
    int fd = ::open(tree_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror("fuzz drive: open");
        std::abort();
    }
    size_t done = 0;
    // A write may take only part of the bytes, so the loop goes on from where it stopped; an empty
    // input leaves the truncated file empty.
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            std::perror("fuzz drive: write");
            std::abort();
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

void ensure_gui_application() {
#ifdef BRIM_FUZZ_GUI
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps referring to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "brim_fuzz";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
#endif
}
