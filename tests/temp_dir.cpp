#include "temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brimtest-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = buffer.data();
}

namespace {
// Gives back the rights that fixtures took away, before descending, so that everything can go.
void open_up(const std::filesystem::path& dir) {
    chmod(dir.c_str(), 0700);
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(dir, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error)) {
            open_up(it->path());
        }
    }
}
} // namespace

TempDir::~TempDir() {
    open_up(path_);
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

void TempDir::make_dirs(const std::string& relative) const {
    std::filesystem::create_directories(path_ + "/" + relative);
}

void TempDir::make_file(const std::string& relative, size_t size) const {
    std::filesystem::path file = path_ + "/" + relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    std::string zeros(size, '\0');
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}
