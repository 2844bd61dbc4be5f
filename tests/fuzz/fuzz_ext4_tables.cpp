// The ext4 tables reader over a small image (tests/data/ext4_seed.img: inline data, a hard
// link, a directory of 40 files, a name that is not UTF-8; no checksums, so that a changed
// byte reaches the reader rather than a checksum) with bytes changed: every four
// bytes of the input are the offset of a byte (three bytes, little-endian, taken modulo the
// image's length) and the value it is XORed with. Whatever the image holds, the reader ends
// with the directories or a reason, and never reads outside the image: the image is a buffer
// of exactly its length, under AddressSanitizer. Read on three threads, it reads the same.
#include "scan/ext4_image.h"
#include "scan/ext4_tables.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::vector<uint8_t>& seed() {
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(BRIM_EXT4_SEED, std::ios::binary);
        std::vector<uint8_t> read((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        if (read.empty()) {
            std::abort(); // the seed image is missing
        }
        return read;
    }();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image = seed();
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const size_t offset =
            (size_t{data[i]} | size_t{data[i + 1]} << 8 | size_t{data[i + 2]} << 16) % image.size();
        image[offset] ^= data[i + 3];
    }
    // Exactly the image's bytes, so that any read past them is reported.
    auto* exact = new uint8_t[image.size()];
    std::copy(image.begin(), image.end(), exact);
    std::string reason;
    if (auto opened = Ext4Image::open(image_bytes_in_memory(exact, image.size()), reason)) {
        TablesRequest request;
        request.recording = true;
        std::deque<TablesDirectory> out;
        const bool read = read_image_tree(*opened, request, 1, nullptr, out, reason);
        if (!read && reason.empty()) {
            std::abort(); // a failure always says why
        }
        if (read && (out.empty() || out.front().dos_path != "C:\\")) {
            std::abort(); // the root comes first
        }
        // Read by three threads, subtree by subtree, it is the same (the candidates for the
        // largest files apart, which each subtree sifts by what it read itself).
        request.threads = 3;
        std::deque<TablesDirectory> parallel;
        std::string parallel_reason;
        const bool read_again =
            read_image_tree(*opened, request, 1, nullptr, parallel, parallel_reason, [&] {
                std::string ignored;
                return Ext4Image::open(image_bytes_in_memory(exact, image.size()), ignored);
            });
        if (read_again != read || parallel.size() != out.size()) {
            std::abort();
        }
        for (size_t i = 0; i < out.size(); ++i) {
            const TablesDirectory& a = out[i];
            const TablesDirectory& b = parallel[i];
            if (a.dos_path != b.dos_path || a.relative_path != b.relative_path ||
                a.attr != b.attr || a.own_bytes != b.own_bytes || a.files != b.files ||
                a.own.size() != b.own.size()) {
                std::abort();
            }
            for (size_t r = 0; r < a.own.size(); ++r) {
                const OwnFigures& x = a.own[r];
                const OwnFigures& y = b.own[r];
                if (x.depth != y.depth || x.apparent != y.apparent || x.disk != y.disk ||
                    x.files != y.files || x.newest_mtime != y.newest_mtime || x.flags != y.flags ||
                    x.native_name() != y.native_name() || x.linked().size() != y.linked().size()) {
                    std::abort();
                }
            }
        }
    } else if (reason.empty()) {
        std::abort();
    }
    delete[] exact;
    return 0;
}
