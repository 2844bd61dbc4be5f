/*
 * Reads inodes and directory entries of an ext4 file system straight from the bytes of an image,
 * held in memory or behind a file descriptor. Opening hands libext2fs an I/O manager made here,
 * whose channel reads through a small block cache, and then refuses a file system with features
 * outside the known sets. Directory listing goes through libext2fs and that cache; inode facts are
 * worked out from the raw inode table through a second cache, with the other as fallback. Both
 * caches change on reads without a lock, so one image serves one thread at a time; only the table
 * used while opening is locked.
 */
#include "scan/ext4_image.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ext2fs/ext2_fs.h>
#include <ext2fs/ext2fs.h>
#include <map>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Reads with pread, which leaves the descriptor's file position alone. The descriptor is borrowed:
// nothing here closes it, so it has to stay open as long as this object is read.
class FdBytes final : public ImageBytes {
  public:
    FdBytes(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, size_t n, void* into) override {
        auto* at = static_cast<char*>(into);
        // pread may give fewer bytes than asked for, so the loop goes on from where the last call
        // stopped until the whole range is filled.
        while (n > 0) {
            const ssize_t got = pread(fd_, at, n, static_cast<off_t>(offset));
            // A signal that interrupts the call is no failure; the same range is asked for again.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Zero means the file ended before the range did, which counts as a failure just like
            // an error: the caller gets the whole range or false.
            if (got <= 0) {
                return false;
            }
            at += got;
            offset += static_cast<uint64_t>(got);
            n -= static_cast<size_t>(got);
        }
        return true;
    }

  private:
    int fd_;
    uint64_t size_;
};

// The data is borrowed and has to outlive this object. read() checks no range itself; the two
// caches compare offset and length with size() before they ask.
class MemoryBytes final : public ImageBytes {
  public:
    MemoryBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, size_t n, void* into) override {
        std::memcpy(into, data_ + offset, n);
        return true;
    }

  private:
    const uint8_t* data_;
    size_t size_;
};

// The bytes behind one channel (what libext2fs reads: the superblock, the group descriptors,
// directory and extent blocks), with a cache of the 4 KiB read last: the directories of a
// tree lie anywhere on the device, so that reading more than libext2fs asks for would mostly
// copy what is never used.
class CachedBytes {
  public:
    // The vector never holds more than chunks_kept entries, so this reservation keeps it from
    // moving the chunks that chunk_at hands out pointers to.
    explicit CachedBytes(ImageBytes& bytes) : bytes_(bytes) { chunks_.reserve(chunks_kept); }

    // False when the range lies outside the image or the system fails to give it.
    bool read(uint64_t offset, uint64_t n, void* into) {
        // Subtracting from the size, once the offset is known to lie within it, keeps a huge
        // offset plus n from wrapping round and passing the test.
        if (offset > bytes_.size() || n > bytes_.size() - offset) {
            return false;
        }
        auto* at = static_cast<char*>(into);
        while (n > 0) {
            const uint64_t chunk = offset / chunk_bytes;
            const uint64_t within = offset % chunk_bytes;
            const Chunk* found = chunk_at(chunk);
            if (found == nullptr) {
                return false;
            }
            // Takes what the chunk still holds and leaves the rest to the next round: 200 bytes at
            // offset 4000 come as 96 from chunk 0 and 104 from chunk 1.
            const uint64_t take = std::min<uint64_t>(n, found->data.size() - within);
            std::memcpy(at, found->data.data() + within, take);
            at += take;
            offset += take;
            n -= take;
        }
        return true;
    }

    // The bytes of a range that lies within one chunk, valid until the next read; nullptr
    // when the range lies outside the image, spans two chunks or cannot be read.
    const char* view(uint64_t offset, uint64_t n) {
        if (offset > bytes_.size() || n > bytes_.size() - offset ||
            offset / chunk_bytes != (offset + n - 1) / chunk_bytes || n == 0) {
            return nullptr;
        }
        const Chunk* found = chunk_at(offset / chunk_bytes);
        return found == nullptr ? nullptr : found->data.data() + offset % chunk_bytes;
    }

    // Counts what was fetched from the image, in whole chunks; a request answered from the cache
    // adds nothing.
    uint64_t bytes_read() const { return bytes_read_; }

  private:
    static constexpr uint64_t chunk_bytes = 4096;
    static constexpr size_t chunks_kept = 64; // 256 KiB for each reading thread

    struct Chunk {
        uint64_t index = 0;
        uint64_t used = 0; // when it was last used
        std::vector<char> data;
    };

    // Finds the chunk in the cache or loads it in place of the least recently used one; nullptr
    // when it cannot be read. The caller has checked that the chunk begins inside the image,
    // otherwise the length below would wrap.
    const Chunk* chunk_at(uint64_t index) {
        // A count of lookups serves as the time: the chunk with the smallest `used` is the one
        // left alone longest.
        ++clock_;
        for (Chunk& chunk : chunks_) {
            // A slot whose last load failed has no data and must not count as a hit.
            if (chunk.index == index && !chunk.data.empty()) {
                chunk.used = clock_;
                return &chunk;
            }
        }
        Chunk* slot = nullptr;
        if (chunks_.size() < chunks_kept) {
            slot = &chunks_.emplace_back();
        } else {
            slot =
                &*std::min_element(chunks_.begin(), chunks_.end(),
                                   [](const Chunk& a, const Chunk& b) { return a.used < b.used; });
        }
        const uint64_t start = index * chunk_bytes;
        // The last chunk ends with the image: with 10000 bytes, chunk 2 starts at 8192 and holds
        // 1808.
        const uint64_t length = std::min<uint64_t>(chunk_bytes, bytes_.size() - start);
        slot->data.resize(length);
        slot->index = index;
        slot->used = clock_;
        // The slot's earlier contents are already overwritten by now, so a failed load has to
        // empty it; otherwise a later lookup would find half-read bytes under a valid index.
        if (!bytes_.read(start, length, slot->data.data())) {
            slot->data.clear();
            slot->index = UINT64_MAX;
            return nullptr;
        }
        slot_of_[index] = static_cast<size_t>(slot - chunks_.data());
        bytes_read_ += length;
        return slot;
    }

    ImageBytes& bytes_;
    std::vector<Chunk> chunks_;
    std::unordered_map<uint64_t, size_t> slot_of_; // chunk index to its place in chunks_
    uint64_t clock_ = 0;
    uint64_t bytes_read_ = 0;
};

// The inode table blocks an image's inodes were read from last, by 4 KiB, direct-mapped: the
// inodes of one directory's entries lie anywhere in the tables, so that a larger read for each
// would mostly copy what is never used.
class InodeUnits {
  public:
    // All the memory is taken at once. UINT64_MAX marks an empty slot: an offset divided by the
    // unit size can never give that index.
    explicit InodeUnits(ImageBytes& bytes)
        : bytes_(bytes), units_(slots * unit), tags_(slots, UINT64_MAX) {}

    // The bytes of a range within one unit, valid until the next view; nullptr when the range
    // lies outside the image, spans two units or cannot be read.
    const char* view(uint64_t offset, uint64_t n) {
        if (n == 0 || offset > bytes_.size() || n > bytes_.size() - offset ||
            offset / unit != (offset + n - 1) / unit) {
            return nullptr;
        }
        const uint64_t index = offset / unit;
        // Each unit has just one slot it can be in, so a lookup is a single comparison, and units
        // whose indexes differ by a multiple of 128 push each other out. Offset 1000000 lies in
        // unit 244, which goes to slot 116, 576 bytes in.
        const size_t slot = static_cast<size_t>(index % slots);
        char* at = units_.data() + slot * unit;
        if (tags_[slot] != index) {
            const uint64_t start = index * unit;
            const uint64_t length = std::min<uint64_t>(unit, bytes_.size() - start);
            if (!bytes_.read(start, length, at)) {
                // The failed read may have overwritten part of the slot, so the unit it held
                // before is given up too.
                tags_[slot] = UINT64_MAX;
                return nullptr;
            }
            tags_[slot] = index;
            bytes_read_ += length;
        }
        return at + offset % unit;
    }

    uint64_t bytes_read() const { return bytes_read_; }

  private:
    static constexpr uint64_t unit = 4096;
    static constexpr size_t slots = 128; // 512 KiB
    ImageBytes& bytes_;
    std::vector<char> units_;
    std::vector<uint64_t> tags_;
    uint64_t bytes_read_ = 0;
};

// libext2fs reaches the bytes through an I/O manager of its own kind, opened by name: the
// name is a key in this table, which the opening fills in for the length of the open.
std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}
// The pointers are not owned: each belongs to the State being opened, which takes its entry out
// again as soon as ext2fs_open2 returns. Reached only with registry_mutex() held.
std::map<std::string, CachedBytes*>& registry() {
    static std::map<std::string, CachedBytes*> table;
    return table;
}

CachedBytes* bytes_of(io_channel channel) {
    return static_cast<CachedBytes*>(channel->private_data);
}

// Frees the channel and its name once the last reference is gone. The cached bytes stay, since the
// image's State owns them.
errcode_t channel_close(io_channel channel) {
    if (--channel->refcount > 0) {
        return 0;
    }
    std::free(channel->name);
    delete channel;
    return 0;
}

errcode_t channel_set_blksize(io_channel channel, int size) {
    if (size <= 0) {
        return EXT2_ET_INVALID_ARGUMENT;
    }
    channel->block_size = size;
    return 0;
}

// Reads `count` blocks, or -count bytes when it is negative, starting at a multiple of the current
// block size. With blocks of 1024, block 1 and count -1024 give the 1024 bytes at offset 1024,
// where the superblock lies.
errcode_t channel_read64(io_channel channel, unsigned long long block, int count, void* data) {
    // A negative count is a number of bytes.
    const uint64_t bytes =
        count < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(count))
                  : static_cast<uint64_t>(count) * static_cast<uint64_t>(channel->block_size);
    const uint64_t size = static_cast<uint64_t>(channel->block_size);
    // Keeps the multiplication below from wrapping round to an offset inside the image.
    if (size != 0 && block > UINT64_MAX / size) {
        return EXT2_ET_LLSEEK_FAILED;
    }
    if (!bytes_of(channel)->read(block * size, bytes, data)) {
        // The cache may have copied part of the range before it failed; zeros keep the buffer from
        // holding a mixture.
        std::memset(data, 0, bytes);
        return EXT2_ET_SHORT_READ;
    }
    return 0;
}

errcode_t channel_read(io_channel channel, unsigned long block, int count, void* data) {
    return channel_read64(channel, block, count, data);
}

// The write calls all answer that the file system is read-only, so nothing done through libext2fs
// can change the image.
errcode_t channel_write(io_channel, unsigned long, int, const void*) {
    return EXT2_ET_RO_FILSYS;
}
errcode_t channel_write64(io_channel, unsigned long long, int, const void*) {
    return EXT2_ET_RO_FILSYS;
}
errcode_t channel_write_byte(io_channel, unsigned long, int, const void*) {
    return EXT2_ET_RO_FILSYS;
}
errcode_t channel_flush(io_channel) {
    return 0;
}
errcode_t channel_set_option(io_channel, const char*, const char*) {
    return EXT2_ET_INVALID_ARGUMENT;
}

// Declared ahead because the manager points to this function and the function stores the manager's
// address in each channel.
errcode_t channel_open(const char* name, int flags, io_channel* channel);

struct_io_manager image_manager = [] {
    // The braces zero the structure, so the operations not set below are null pointers,
    // libext2fs's sign that a manager lacks them.
    struct_io_manager manager{};
    manager.magic = EXT2_ET_MAGIC_IO_MANAGER;
    manager.name = "brimview image";
    manager.open = channel_open;
    manager.close = channel_close;
    manager.set_blksize = channel_set_blksize;
    manager.read_blk = channel_read;
    manager.write_blk = channel_write;
    manager.flush = channel_flush;
    manager.write_byte = channel_write_byte;
    manager.set_option = channel_set_option;
    manager.read_blk64 = channel_read64;
    manager.write_blk64 = channel_write64;
    return manager;
}();

errcode_t channel_open(const char* name, int flags, io_channel* channel) {
    if ((flags & IO_FLAG_RW) != 0) {
        return EXT2_ET_RO_FILSYS;
    }
    CachedBytes* bytes = nullptr;
    {
        std::lock_guard lock(registry_mutex());
        const auto found = registry().find(name);
        if (found == registry().end()) {
            return EXT2_ET_BAD_DEVICE_NAME;
        }
        // The channel keeps this pointer for its whole life, so the name is no longer needed once
        // the open is over.
        bytes = found->second;
    }
    auto* made = new struct_io_channel{};
    made->magic = EXT2_ET_MAGIC_IO_CHANNEL;
    made->manager = &image_manager;
    // Allocated with strdup because channel_close releases it with free; the channel itself comes
    // from new and goes with delete.
    made->name = strdup(name);
    made->block_size = 1024;
    made->refcount = 1;
    made->private_data = bytes;
    *channel = made;
    return 0;
}

// The static initializer registers the library's error texts once, even when several threads fail
// at the same time. An empty text falls back to the number.
std::string message_of(errcode_t code) {
    static const bool tables_known = [] {
        initialize_ext2_error_table();
        return true;
    }();
    (void)tables_known;
    const char* text = error_message(code);
    return text != nullptr && text[0] != '\0' ? std::string(text) : "error " + std::to_string(code);
}

// The features whose meaning the reader knows; anything else may change what it reads.
constexpr uint32_t known_compat =
    EXT2_FEATURE_COMPAT_DIR_PREALLOC | EXT2_FEATURE_COMPAT_IMAGIC_INODES |
    EXT3_FEATURE_COMPAT_HAS_JOURNAL | EXT2_FEATURE_COMPAT_EXT_ATTR |
    EXT2_FEATURE_COMPAT_RESIZE_INODE | EXT2_FEATURE_COMPAT_DIR_INDEX |
    EXT4_FEATURE_COMPAT_SPARSE_SUPER2 | EXT4_FEATURE_COMPAT_STABLE_INODES |
    EXT4_FEATURE_COMPAT_ORPHAN_FILE;
// The recover flag is accepted, so a file system whose journal still holds changes opens as well.
// The journal is not replayed here: what is read are the tables as they stand on the device.
constexpr uint32_t known_incompat =
    EXT2_FEATURE_INCOMPAT_FILETYPE | EXT3_FEATURE_INCOMPAT_RECOVER | EXT2_FEATURE_INCOMPAT_META_BG |
    EXT3_FEATURE_INCOMPAT_EXTENTS | EXT4_FEATURE_INCOMPAT_64BIT | EXT4_FEATURE_INCOMPAT_MMP |
    EXT4_FEATURE_INCOMPAT_FLEX_BG | EXT4_FEATURE_INCOMPAT_EA_INODE |
    EXT4_FEATURE_INCOMPAT_CSUM_SEED | EXT4_FEATURE_INCOMPAT_LARGEDIR |
    EXT4_FEATURE_INCOMPAT_INLINE_DATA;
constexpr uint32_t known_ro_compat =
    EXT2_FEATURE_RO_COMPAT_SPARSE_SUPER | EXT2_FEATURE_RO_COMPAT_LARGE_FILE |
    EXT4_FEATURE_RO_COMPAT_HUGE_FILE | EXT4_FEATURE_RO_COMPAT_GDT_CSUM |
    EXT4_FEATURE_RO_COMPAT_DIR_NLINK | EXT4_FEATURE_RO_COMPAT_EXTRA_ISIZE |
    EXT4_FEATURE_RO_COMPAT_QUOTA | EXT4_FEATURE_RO_COMPAT_METADATA_CSUM |
    EXT4_FEATURE_RO_COMPAT_READONLY | EXT4_FEATURE_RO_COMPAT_PROJECT |
    EXT4_FEATURE_RO_COMPAT_VERITY | EXT4_FEATURE_RO_COMPAT_ORPHAN_PRESENT;

// The name of the first feature in `unknown` of the set, for the line that tells it.
std::string feature_text(int set, uint32_t unknown) {
    // Keeps the lowest set bit: 0x14 gives 0x4. `unknown` must not be zero.
    const uint32_t bit = unknown & (~unknown + 1);
    struct Named {
        int set;
        uint32_t bit;
        const char* name;
    };
    static constexpr Named names[] = {
        {0, EXT2_FEATURE_COMPAT_LAZY_BG, "lazy_bg"},
        {0, EXT2_FEATURE_COMPAT_EXCLUDE_BITMAP, "exclude_bitmap"},
        {0, EXT4_FEATURE_COMPAT_FAST_COMMIT, "fast_commit"},
        {1, EXT2_FEATURE_INCOMPAT_COMPRESSION, "compression"},
        {1, EXT3_FEATURE_INCOMPAT_JOURNAL_DEV, "journal_dev"},
        {1, EXT4_FEATURE_INCOMPAT_DIRDATA, "dirdata"},
        {1, EXT4_FEATURE_INCOMPAT_ENCRYPT, "encrypt"},
        {1, EXT4_FEATURE_INCOMPAT_CASEFOLD, "casefold"},
        {2, EXT4_FEATURE_RO_COMPAT_HAS_SNAPSHOT, "snapshot"},
        {2, EXT4_FEATURE_RO_COMPAT_BIGALLOC, "bigalloc"},
        {2, EXT4_FEATURE_RO_COMPAT_REPLICA, "replica"},
        {2, EXT4_FEATURE_RO_COMPAT_SHARED_BLOCKS, "shared_blocks"},
    };
    for (const Named& named : names) {
        if (named.set == set && named.bit == bit) {
            return named.name;
        }
    }
    char text[48];
    std::snprintf(text, sizeof text, "%s 0x%x",
                  set == 0   ? "compat"
                  : set == 1 ? "incompat"
                             : "ro_compat",
                  bit);
    return text;
}

// crc32c as ext4 sums its metadata with it: no inversion before or after.
#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t crc32c_sse42(uint32_t crc, const unsigned char* p,
                                                        size_t n) {
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, because the data need not be aligned to
        // 8 bytes.
        std::memcpy(&word, p, sizeof word);
        crc = static_cast<uint32_t>(__builtin_ia32_crc32di(crc, word));
    }
    for (; n > 0; ++p, --n) {
        crc = __builtin_ia32_crc32qi(crc, *p);
    }
    return crc;
}
#endif

uint32_t crc32c(uint32_t crc, const unsigned char* p, size_t n) {
#if defined(__x86_64__)
    static const bool sse42 = __builtin_cpu_supports("sse4.2");
    if (sse42) {
        return crc32c_sse42(crc, p, n);
    }
#endif
    // The library's table version gives the same sum on processors without the instruction.
    return ext2fs_crc32c_le(crc, p, n);
}

// Whether the inode's checksum is the one stored in it, as the kernel's ext4 works it out.
bool inode_checksum_holds(uint32_t seed, uint32_t ino, const unsigned char* raw, size_t inode_size,
                          const ext2_inode_large& inode) {
    // The sum starts from the file system's seed and takes in the inode number and generation
    // first, so a valid inode copied to another number's place does not pass.
    const uint32_t ino_le = ino;
    const uint32_t generation = inode.i_generation;
    uint32_t crc = crc32c(seed, reinterpret_cast<const unsigned char*>(&ino_le), 4);
    crc = crc32c(crc, reinterpret_cast<const unsigned char*>(&generation), 4);
    const unsigned char zero[2] = {0, 0};
    constexpr size_t lo = offsetof(ext2_inode_large, i_checksum_lo);
    // The checksum's own two bytes count as zeros, since the sum was made before it was stored.
    // The low half lies at byte 124, so bytes 0 to 123, two zeros and bytes 126 to 127 are summed
    // here.
    crc = crc32c(crc, raw, lo);
    crc = crc32c(crc, zero, 2);
    crc = crc32c(crc, raw + lo + 2, EXT2_GOOD_OLD_INODE_SIZE - lo - 2);
    bool has_hi = false;
    if (inode_size > EXT2_GOOD_OLD_INODE_SIZE) {
        constexpr size_t hi = offsetof(ext2_inode_large, i_checksum_hi);
        // The high half lies at bytes 130 and 131, so the inode holds it only when its extra size
        // is at least 4: 128 + 4 reaches 132.
        has_hi = EXT2_GOOD_OLD_INODE_SIZE + size_t{inode.i_extra_isize} >= hi + 2;
        crc = crc32c(crc, raw + EXT2_GOOD_OLD_INODE_SIZE, hi - EXT2_GOOD_OLD_INODE_SIZE);
        size_t rest = hi;
        if (has_hi) {
            crc = crc32c(crc, zero, 2);
            rest += 2;
        }
        // Sums all the rest of the inode, including the space behind the known fields where
        // extended attributes may lie. That is why the raw bytes are needed and not just the
        // copied structure.
        crc = crc32c(crc, raw + rest, inode_size - rest);
    }
    uint32_t stored = inode.i_checksum_lo;
    if (has_hi) {
        stored |= static_cast<uint32_t>(inode.i_checksum_hi) << 16;
    } else {
        // Without room for the high half only 16 bits were stored, so only the low 16 bits of the
        // sum can be compared.
        crc &= 0xffff;
    }
    return stored == crc;
}

} // namespace

// What an open image owns. Both caches refer to `bytes`, which is declared first and therefore
// destroyed last.
struct Ext4Image::State {
    std::unique_ptr<ImageBytes> bytes;
    std::unique_ptr<CachedBytes> cached;
    std::unique_ptr<InodeUnits> inodes;
    ext2_filsys fs = nullptr;
    std::string key;

    ~State() {
        // Closes the file system before the members go, while the cache that its channel points to
        // still exists.
        if (fs != nullptr) {
            ext2fs_close_free(&fs);
        }
    }
};

std::unique_ptr<ImageBytes> image_bytes_of_fd(int fd, uint64_t size) {
    return std::make_unique<FdBytes>(fd, size);
}

std::unique_ptr<ImageBytes> image_bytes_in_memory(const uint8_t* data, size_t size) {
    return std::make_unique<MemoryBytes>(data, size);
}

Ext4Image::Ext4Image(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here, where State is complete, because the unique_ptr that holds it needs that to delete
// it.
Ext4Image::~Ext4Image() = default;

// Takes over the bytes whether or not it succeeds. Every failure fills `reason` and returns
// nullptr, and the State that goes out of scope closes whatever was opened.
std::unique_ptr<Ext4Image> Ext4Image::open(std::unique_ptr<ImageBytes> bytes, std::string& reason) {
    auto state = std::make_unique<State>();
    state->bytes = std::move(bytes);
    state->cached = std::make_unique<CachedBytes>(*state->bytes);
    state->inodes = std::make_unique<InodeUnits>(*state->bytes);
    char key[64];
    // The State's address makes the name differ from that of any other image being opened at the
    // same moment.
    std::snprintf(key, sizeof key, "brimview-image-%p", static_cast<void*>(state.get()));
    state->key = key;
    errcode_t code = 0;
    {
        // The lock is let go before ext2fs_open2, which calls channel_open on this thread; that
        // takes the same mutex and would deadlock if it were still held.
        std::lock_guard lock(registry_mutex());
        registry()[state->key] = state->cached.get();
    }
    // No write flag is passed, so the channel is asked for read-only. The flags allow block
    // numbers of 64 bits and skip the multiple mount protection check, so an image marked as in
    // use elsewhere can be opened.
    code = ext2fs_open2(state->key.c_str(), nullptr, EXT2_FLAG_64BITS | EXT2_FLAG_SKIP_MMP, 0, 0,
                        &image_manager, &state->fs);
    {
        std::lock_guard lock(registry_mutex());
        registry().erase(state->key);
    }
    if (code != 0) {
        // Makes sure the destructor does not close a file system that never opened.
        state->fs = nullptr;
        reason = "libext2fs cannot open the file system (" + message_of(code) + ")";
        return nullptr;
    }
    const ext2_super_block& super = *state->fs->super;
    if (const uint32_t unknown = super.s_feature_incompat & ~known_incompat; unknown != 0) {
        reason = "the file system has the feature " + feature_text(1, unknown) +
                 ", which the tables reader does not know";
        return nullptr;
    }
    if (const uint32_t unknown = super.s_feature_ro_compat & ~known_ro_compat; unknown != 0) {
        reason = "the file system has the feature " + feature_text(2, unknown) +
                 ", which the tables reader does not know";
        return nullptr;
    }
    if (const uint32_t unknown = super.s_feature_compat & ~known_compat; unknown != 0) {
        reason = "the file system has the feature " + feature_text(0, unknown) +
                 ", which the tables reader does not know";
        return nullptr;
    }
    return std::unique_ptr<Ext4Image>(new Ext4Image(std::move(state)));
}

// Fills `out` only after every check has passed; on false it is untouched and `reason` names the
// inode and the cause.
bool Ext4Image::facts(uint32_t ino, InodeFacts& out, std::string& reason) {
    ext2_filsys fs = state_->fs;
    ext2_super_block& super = *fs->super;
    const auto fail = [&](const std::string& why) {
        reason = "inode " + std::to_string(ino) + " " + why;
        return false;
    };
    // Read from its inode table in place, as the walk's stat would have the kernel read it.
    if (ino == 0 || ino > super.s_inodes_count || super.s_inodes_per_group == 0) {
        return fail("lies beyond the file system's inodes");
    }
    // Inode numbers start at 1. With 8192 inodes to a group, inode 8193 is index 0 of group 1, and
    // inode 12 is index 11 of group 0, which lies 2816 bytes into the table when inodes take 256
    // bytes.
    const dgrp_t group = (ino - 1) / super.s_inodes_per_group;
    const uint64_t index = (ino - 1) % super.s_inodes_per_group;
    if (group >= fs->group_desc_count) {
        return fail("lies beyond the file system's groups");
    }
    // The table of such a group may never have been written, so its bytes say nothing. The flag
    // has a meaning only when the group descriptors carry checksums.
    if (ext2fs_has_group_desc_csum(fs) && ext2fs_bg_flags_test(fs, group, EXT2_BG_INODE_UNINIT)) {
        return fail("lies in a group whose inodes are not in use");
    }
    const size_t inode_size = EXT2_INODE_SIZE(&super);
    const blk64_t table = ext2fs_inode_table_loc(fs, group);
    // The last test keeps the table's byte offset under half the 64-bit range, so that adding the
    // inode's place within the table cannot wrap.
    if (table == 0 || table >= ext2fs_blocks_count(&super) ||
        inode_size < EXT2_GOOD_OLD_INODE_SIZE || table > UINT64_MAX / fs->blocksize / 2) {
        return fail("has no inode table");
    }
    const uint64_t at = table * fs->blocksize + index * inode_size;
    std::vector<char> copy;
    // An inode that spans two units, or whose unit cannot be read, is tried again through the
    // block cache, which can join chunks; `copy` then holds the bytes.
    const char* bytes = state_->inodes->view(at, inode_size);
    if (bytes == nullptr) {
        copy.resize(inode_size);
        if (!state_->cached->read(at, inode_size, copy.data())) {
            return fail("cannot be read");
        }
        bytes = copy.data();
    }
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes);
    ext2_inode_large inode{};
    // Inodes may be shorter or longer than the structure: fields a short one lacks stay zero, and
    // what lies behind the known fields is left to the checksum.
    std::memcpy(&inode, raw, std::min(inode_size, sizeof inode));
    if (inode_size == EXT2_GOOD_OLD_INODE_SIZE) {
        inode.i_extra_isize = 0;
    } else if (EXT2_GOOD_OLD_INODE_SIZE + size_t{inode.i_extra_isize} > inode_size ||
               inode.i_extra_isize % 4 != 0) {
        return fail("has a wrong extra size"); // the kernel refuses such an inode
    }
    // Comes after the test of the extra size, which the checksum uses to decide whether its high
    // half is there.
    if (ext2fs_has_feature_metadata_csum(&super) &&
        !inode_checksum_holds(fs->csum_seed, ino, raw, inode_size, inode)) {
        return fail("has a wrong checksum");
    }
    out.mode = inode.i_mode;
    out.links = inode.i_links_count;
    const bool regular = LINUX_S_ISREG(inode.i_mode);
    uint64_t size = inode.i_size;
    // For a directory the upper half counts only with the largedir feature; older file systems
    // used that field for something else.
    if (regular || ext2fs_has_feature_largedir(&super)) {
        size |= static_cast<uint64_t>(inode.i_size_high) << 32;
    }
    out.size = static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX));
    uint64_t blocks = inode.i_blocks;
    if (ext2fs_has_feature_huge_file(&super)) {
        blocks |= static_cast<uint64_t>(inode.osd2.linux2.l_i_blocks_hi) << 32;
        if ((inode.i_flags & EXT4_HUGE_FILE_FL) != 0) {
            // Counted in the file system's blocks rather than in 512 bytes.
            blocks <<= (fs->super->s_log_block_size + EXT2_MIN_BLOCK_LOG_SIZE - 9);
        }
    }
    if (regular && (inode.i_flags & EXT4_INLINE_DATA_FL) != 0) {
        // The kernel gives a file held in its inode at least the sectors of its bytes.
        blocks += (size + 511) >> 9;
    }
    // Capped before the multiplication, so that a damaged block count gives a very large figure
    // and not a negative one.
    out.disk = static_cast<int64_t>(std::min<uint64_t>(blocks, INT64_MAX / 512) * 512);
    // The 32 bits are signed, so a time before 1970 comes out negative.
    int64_t mtime = static_cast<int32_t>(inode.i_mtime);
    constexpr size_t mtime_extra_end = offsetof(ext2_inode_large, i_mtime_extra) + 4;
    if (inode_size > EXT2_GOOD_OLD_INODE_SIZE &&
        EXT2_GOOD_OLD_INODE_SIZE + size_t{inode.i_extra_isize} >= mtime_extra_end) {
        // The two epoch bits carry the seconds past 2038.
        mtime += static_cast<int64_t>(inode.i_mtime_extra & 3) << 32;
    }
    out.mtime = mtime;
    return true;
}

namespace {

// Carries the caller's function through the library's C callback and brings back, in `bad`, why
// the listing was broken off.
struct ListContext {
    const std::function<void(std::string_view, uint32_t)>* each;
    uint32_t inodes = 0;
    std::string bad;
};

int list_entry(ext2_ino_t, int entry, ext2_dir_entry* dirent, int, int, char*, void* data) {
    auto& context = *static_cast<ListContext*>(data);
    // An entry with inode 0 is an unused place in the directory block, not a file.
    if (entry == DIRENT_DOT_FILE || entry == DIRENT_DOT_DOT_FILE || dirent->inode == 0) {
        return 0;
    }
    const std::string_view name(dirent->name, static_cast<size_t>(ext2fs_dirent_name_len(dirent)));
    // The test above goes by the entry's position; this one goes by name, so that neither entry is
    // handed on as a child wherever it lies. A walk that followed one would come back to the
    // directory or its parent.
    if (name == "." || name == "..") {
        return 0;
    }
    // A name with a slash or a zero byte could not be joined to a path without pointing somewhere
    // else, so it ends the listing as damage.
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        context.bad = "a directory entry no directory can hold";
        return DIRENT_ABORT;
    }
    if (dirent->inode > context.inodes) {
        context.bad = "a directory entry of inode " + std::to_string(dirent->inode) +
                      ", beyond the file system's inodes";
        return DIRENT_ABORT;
    }
    (*context.each)(name, dirent->inode);
    return 0;
}

} // namespace

// Calls `each` once per entry as the blocks are read, so the entries before a failure have already
// been handed over when this returns false. The name points into the library's block buffer and
// has to be copied to outlast the call.
bool Ext4Image::list(uint32_t ino, const std::function<void(std::string_view, uint32_t)>& each,
                     std::string& reason) {
    ListContext context{&each, state_->fs->super->s_inodes_count, {}};
    const errcode_t code = ext2fs_dir_iterate2(state_->fs, ino, 0, nullptr, list_entry, &context);
    // Looked at before the code, because breaking off from the callback is not an error to the
    // library.
    if (!context.bad.empty()) {
        reason = "directory inode " + std::to_string(ino) + " holds " + context.bad;
        return false;
    }
    if (code != 0) {
        reason =
            "directory inode " + std::to_string(ino) + " cannot be read (" + message_of(code) + ")";
        return false;
    }
    return true;
}

// Gives 0 when there is no journal inode; inode numbers start at 1, so it cannot be mistaken for a
// real one.
uint32_t Ext4Image::journal_inode() const {
    ext2_super_block& super = *state_->fs->super;
    return ext2fs_has_feature_journal(&super) && !ext2fs_has_feature_journal_dev(&super)
               ? super.s_journal_inum
               : 0;
}

uint64_t Ext4Image::bytes_read() const {
    // A part of the image fetched by both caches counts in both, and so does one fetched again
    // after it was pushed out.
    return state_->cached->bytes_read() + state_->inodes->bytes_read();
}
