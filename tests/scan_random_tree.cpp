/*
 * Builds a random tree on disk through one Builder per call, whose single generator makes each
 * random choice, so the order of the draws decides which tree a seed gives. build draws the width
 * and depth, grow fills the root recursively, and a deep chain and a BRIM directory may follow.
 * The steps share a tally of directories made and a list of those to become read-only; permissions
 * change last, when nothing more is written.
 */
#include "scan_random_tree.h"

#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each name is joined to its parent as one path component, so none may be empty or hold a slash.
const std::vector<std::string> names = {"DOS",
                                        "DOSX",
                                        "dos",
                                        "D",
                                        "a",
                                        "ab",
                                        "abc",
                                        "WINDOWS",
                                        "SYSTEM",
                                        "TEMP",
                                        ".hidden",
                                        ".config",
                                        "src",
                                        "src-old",
                                        "Program Files",
                                        "naïve",
                                        "café",
                                        "Ünïcödé",
                                        "日本",
                                        "中文",
                                        "x\\y",
                                        "x?y",
                                        "über",
                                        "UBER",
                                        "a b",
                                        "zz",
                                        "Zz",
                                        "BRIM2",
                                        "brim",
                                        "long-directory-name-number-one",
                                        "another-fairly-long-name"};

class Builder {
  public:
    explicit Builder(uint32_t seed) : random_(seed) {}

    int build(const std::string& root) {
        const int top_width = pick(0, 7);
        const int max_depth = pick(1, 6);
        grow(root, 1, max_depth, top_width);
        if (chance(0.25)) {
            // A chain that crosses the 66-character limit.
            std::string dir = root;
            // As a path under C:, level-0 to level-7 make 2 + 8 * 8 = 66 characters; level-8 makes
            // 74.
            for (int i = 0; i < 12; ++i) {
                dir += "/level-" + std::to_string(i);
                make_dir(dir);
                if (chance(0.5)) {
                    make_file(dir + "/f", pick(0, 5000));
                }
            }
        }
        if (chance(0.15)) {
            make_dir(root + "/BRIM");
            make_file(root + "/BRIM/notes.txt", pick(0, 3000));
            if (chance(0.5)) {
                make_dir(root + "/BRIM/old");
                make_file(root + "/BRIM/old/BRV32.OLD", pick(1, 9000));
            }
        }
        // Done last because a user other than root cannot create entries in a 0555 directory; a
        // path listed twice is merely set twice.
        for (const std::string& dir : read_only_) {
            chmod(dir.c_str(), 0555);
        }
        return made_;
    }

  private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    // Counts a directory only when mkdir makes it, so a name drawn again for the same parent
    // leaves the total alone.
    void make_dir(const std::string& path) {
        if (mkdir(path.c_str(), 0755) == 0) {
            ++made_;
        }
    }

    void make_file(const std::string& path, int64_t size) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            return; // a name taken by a directory
        }
        // Sets the length without writing data, so where the file system supports holes even 3 GiB
        // takes hardly any blocks.
        if (ftruncate(fd, size) != 0) {
            ::close(fd);
            throw std::runtime_error("ftruncate " + path);
        }
        ::close(fd);
    }

    void grow(const std::string& dir, int depth, int max_depth, int width) {
        const int files = pick(0, 4);
        for (int i = 0; i < files; ++i) {
            int64_t size = pick(0, 70000);
            if (chance(0.01)) {
                size = int64_t{3} << 30;
            }
            make_file(dir + "/file" + std::to_string(pick(0, 20)) + (chance(0.3) ? ".txt" : ""),
                      size);
        }
        if (chance(0.1)) {
            mkfifo((dir + "/pipe").c_str(), 0644);
        }
        // In the root, a link to .. would lead out of the tree; deeper down it points back at the
        // parent.
        if (chance(0.1) && depth > 1) {
            symlink("..", (dir + "/up-link").c_str());
        }
        for (int i = 0; i < width; ++i) {
            const std::string child =
                dir + "/" + names[static_cast<size_t>(pick(0, static_cast<int>(names.size()) - 1))];
            make_dir(child);
            if (chance(0.1)) {
                read_only_.push_back(child);
            }
            // Short of the depth limit, a child is grown in 60% of cases, gets one file in 20% and
            // is left alone in 20%; at the limit the last two share evenly.
            if (depth < max_depth && chance(0.6)) {
                grow(child, depth + 1, max_depth, pick(0, 4));
            } else if (chance(0.5)) {
                make_file(child + "/only", pick(0, 100));
            }
        }
    }

    std::mt19937 random_;
    std::vector<std::string> read_only_;
    int made_ = 0;
};

} // namespace

int build_random_tree(const std::string& root, uint32_t seed) {
    return Builder(seed).build(root);
}
