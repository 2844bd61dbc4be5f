#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// A length-prefixed text of fixed capacity N: one length byte, then N character bytes of which
/// the first `length` are the text. Bytes after the text carry no meaning; the writer zeroes
/// them. A length byte above N (a damaged file) reads as N.
template <size_t N> struct PString {
    static_assert(N <= 255);
    uint8_t length = 0;
    std::array<char, N> chars{};

    static constexpr size_t capacity = N;

    size_t size() const { return std::min<size_t>(length, N); }
    std::string str() const { return std::string(chars.data(), size()); }
    std::string_view view() const { return std::string_view(chars.data(), size()); }
    /// Stores the text, cut to the capacity.
    void set(std::string_view text) {
        const size_t n = std::min(text.size(), N);
        chars.fill(0);
        std::copy_n(text.data(), n, chars.data());
        length = static_cast<uint8_t>(n);
    }
};

/// Little-endian signed integers stored as bytes, so that the record has no padding and the
/// same bytes on every host.
template <typename T> struct LittleEndian {
    std::array<uint8_t, sizeof(T)> bytes{};

    T get() const {
        using U = std::make_unsigned_t<T>;
        U value = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            value = static_cast<U>(value | (static_cast<U>(bytes[i]) << (8 * i)));
        }
        return static_cast<T>(value);
    }
    void set(T value) {
        using U = std::make_unsigned_t<T>;
        auto u = static_cast<U>(value);
        for (size_t i = 0; i < sizeof(T); ++i) {
            bytes[i] = static_cast<uint8_t>(u >> (8 * i));
        }
    }
};
using LeI32 = LittleEndian<int32_t>;
using LeI16 = LittleEndian<int16_t>;

/// One directory of the tree file, exactly as it lies on disk (157 bytes, no padding).
/// Record 0 is the root; the walk appends the rest in pre-order.
struct TreeRecord {
    PString<63> tree_line; ///< offset 0: prefix groups, connector and name; "\ (ROOT)" in record 0
    PString<66> path;      ///< offset 64: "C:\" for the root, "C:\WINDOWS\SYSTEM" below it
    LeI32 own_size;        ///< offset 131: bytes of the entries listed in this directory
    PString<15> cum_size_text; ///< offset 135: cumulative size, commas, 12 wide; 12 spaces if = own
    PString<1> attr;           ///< offset 151: the attribute byte as a character; " " in record 0
    LeI16 file_count;          ///< offset 153: entries other than ".", "..", label, directories
    LeI16 subtree_count;       ///< offset 155: directory records in the subtree, itself included
};

static_assert(sizeof(TreeRecord) == 157, "a tree file record is 157 bytes");
static_assert(offsetof(TreeRecord, path) == 64);
static_assert(offsetof(TreeRecord, own_size) == 131);
static_assert(offsetof(TreeRecord, cum_size_text) == 135);
static_assert(offsetof(TreeRecord, attr) == 151);
static_assert(offsetof(TreeRecord, file_count) == 153);
static_assert(offsetof(TreeRecord, subtree_count) == 155);

/// The largest values the 32-bit and 16-bit fields hold; larger counts are stored as these.
constexpr int64_t max_field_size = 2147483647;
constexpr int64_t max_field_count = 32767;

/// A 64-bit byte count as the 32-bit field stores it: saturated, never wrapped or negative.
inline int32_t saturate_size(int64_t bytes) {
    return static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, max_field_size));
}
/// A count as the 16-bit fields store it: saturated at 32,767.
inline int16_t saturate_count(int64_t count) {
    return static_cast<int16_t>(std::clamp<int64_t>(count, 0, max_field_count));
}
