// Makes the benchmark tree: DIRECTORIES directories holding FILES files in all, below ROOT,
// the same tree for the same numbers. Directories get between 0 and 24 subdirectories, so the
// tree is a few levels deep and wide at the bottom, and every directory gets a record; files are
// spread evenly over the directories with sizes up to 64 KiB (sparse: the tree costs inodes, not
// blocks).
//
//   make_bench_tree ROOT DIRECTORIES FILES
//
// The walk's harder shapes, with a count N:
//
//   make_bench_tree --tiny ROOT N         N empty directories, 1,000 in each of N / 1,000
//   make_bench_tree --wide-files ROOT N   one directory of N empty files
//   make_bench_tree --wide-dirs ROOT N    one directory of N empty subdirectories
//   make_bench_tree --chain ROOT N        a chain of N nested directories, one file in each
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool made_directory(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

bool made_file(int dir_fd, const std::string& name) {
    const int fd = openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(name.c_str());
        return false;
    }
    close(fd);
    return true;
}

int make_shape(const std::string& shape, const std::string& root, long n) {
    if (!made_directory(root)) {
        return 1;
    }
    const int root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    if (root_fd < 0) {
        std::perror(root.c_str());
        return 1;
    }
    if (shape == "--tiny") {
        for (long d = 0; d < n; d += 1000) {
            const std::string group = root + "/g" + std::to_string(d / 1000);
            if (!made_directory(group)) {
                return 1;
            }
            for (long i = d; i < n && i < d + 1000; ++i) {
                if (!made_directory(group + "/t" + std::to_string(i))) {
                    return 1;
                }
            }
        }
    } else if (shape == "--wide-files") {
        for (long i = 0; i < n; ++i) {
            if (!made_file(root_fd, "f" + std::to_string(i))) {
                return 1;
            }
        }
    } else if (shape == "--wide-dirs") {
        for (long i = 0; i < n; ++i) {
            if (mkdirat(root_fd, ("s" + std::to_string(i)).c_str(), 0755) != 0) {
                std::perror("mkdirat");
                return 1;
            }
        }
    } else if (shape == "--chain") {
        int fd = dup(root_fd);
        for (long i = 0; i < n; ++i) {
            if (mkdirat(fd, "c", 0755) != 0 || !made_file(fd, "f")) {
                std::perror("mkdirat");
                return 1;
            }
            const int below = openat(fd, "c", O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = below;
            if (fd < 0) {
                std::perror("openat");
                return 1;
            }
        }
        close(fd);
    } else {
        std::fprintf(stderr, "unknown shape %s\n", shape.c_str());
        return 2;
    }
    close(root_fd);
    std::printf("%s of %ld below %s\n", shape.c_str() + 2, n, root.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && argv[1][0] == '-') {
        return make_shape(argv[1], argv[2], std::atol(argv[3]));
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_bench_tree ROOT DIRECTORIES FILES\n");
        return 2;
    }
    const std::string root = argv[1];
    const long directories = std::atol(argv[2]);
    const long files = std::atol(argv[3]);
    std::mt19937 random(20261218);
    if (mkdir(root.c_str(), 0755) != 0) {
        std::perror(root.c_str());
        return 1;
    }
    std::vector<std::string> made;
    made.reserve(static_cast<size_t>(directories));
    std::deque<std::string> growing{root};
    // Breadth first, so that the tree fills level by level up to the wanted count.
    while (static_cast<long>(made.size()) < directories && !growing.empty()) {
        const std::string parent = growing.front();
        growing.pop_front();
        const int children = std::uniform_int_distribution<int>(0, 24)(random);
        for (int i = 0; i < children && static_cast<long>(made.size()) < directories; ++i) {
            // Short names keep every path within the 66 characters of a record.
            const std::string dir = parent + "/d" + std::to_string(i) +
                                    (i % 3 == 0   ? "-x"
                                     : i % 3 == 1 ? ".c"
                                                  : "");
            if (mkdir(dir.c_str(), 0755) != 0) {
                std::perror(dir.c_str());
                return 1;
            }
            made.push_back(dir);
            growing.push_back(dir);
        }
        if (growing.empty() && static_cast<long>(made.size()) < directories) {
            growing.push_back(made.back()); // a run of no children ended the growth early
        }
    }
    std::uniform_int_distribution<int> size(0, 65536);
    for (long f = 0; f < files; ++f) {
        const std::string& dir = made[static_cast<size_t>(f % static_cast<long>(made.size()))];
        const std::string path = dir + "/file" + std::to_string(f) + ".dat";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ftruncate(fd, size(random)) != 0) {
            std::perror(path.c_str());
            return 1;
        }
        close(fd);
    }
    std::printf("%zu directories, %ld files below %s\n", made.size(), files, root.c_str());
    return 0;
}
