/*
 * Turns an ncdu JSON export, plain or gzip, into a scan, in two passes joined by a temporary file.
 * NcduImport::read pulls bytes through Input and Parser into one reused Entry, holds the
 * directories still open and a heap of the largest files in memory, and writes a directory's
 * record when its array closes, so children lie before their parents. NcduImport::record then
 * starts at the root's record and follows the child offsets down, handing ScanWriter parents
 * first. Files with several names are settled only in that second pass, once the order of the walk
 * is known. record needs a read that returned true, which has flushed the records and set the
 * root's offset.
 */
#include "scan/ncdu_import.h"

#include "db/scan_reader.h"
#include "platform/dir_search.h"
#include "platform/saturating_sum.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <unordered_set>
#include <zlib.h>

namespace {

// Serves both as the size of the input buffer and as the fill at which RecordFile writes its
// buffer out.
constexpr size_t input_buffer_bytes = size_t{1} << 20;
// Tied to the writer's own limit, so the heap gathered while reading holds no more candidates than
// the writer would keep.
constexpr size_t largest_kept = ScanWriter::largest_files_kept;

// Bad input: the reason, at the offset where it was found.
struct BadInput {
    // Counted in the uncompressed stream, so for a gzip export it is a position in the JSON text
    // and not in the file on disk.
    uint64_t offset;
    std::string reason;
};

// The uncompressed bytes of the input, through zlib, which reads a file that is not gzip as it
// is.
class Input {
  public:
    // Works on a duplicate of the descriptor because gzclose closes the one it was given; the
    // caller's fd stays open and stays the caller's to close. The duplicate shares the file
    // offset, so reading here moves the caller's position too.
    explicit Input(int fd) {
        const int own = dup(fd);
        if (own < 0 || (file_ = gzdopen(own, "rb")) == nullptr) {
            if (own >= 0) {
                // gzdopen takes the descriptor over only when it succeeds, and a constructor that
                // throws gets no destructor call, so the duplicate has to be closed here.
                close(own);
            }
            throw BadInput{0, std::string("cannot read it: ") + std::strerror(errno)};
        }
        // zlib accepts a buffer size only before the first read of the file.
        gzbuffer(file_, static_cast<unsigned>(input_buffer_bytes));
        buffer_.resize(input_buffer_bytes);
    }
    ~Input() {
        if (file_ != nullptr) {
            gzclose(file_);
        }
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The next byte without taking it; −1 at the end.
    int peek() {
        if (at_ == end_ && !fill()) {
            return -1;
        }
        // The cast keeps byte 0xFF at 255; as a signed char it would be −1 and look like the end
        // of the input.
        return static_cast<unsigned char>(buffer_[at_]);
    }
    int get() {
        const int c = peek();
        if (c >= 0) {
            ++at_;
        }
        return c;
    }
    // The offset of the next byte in the uncompressed stream.
    uint64_t offset() const { return consumed_ + at_; }
    // Bytes from the next one on that are already in the buffer (at least one unless at the end).
    std::string_view available() {
        // The view points into buffer_ and holds until the next refill, so callers use it up with
        // skip before they call peek, get or available again.
        if (at_ == end_) {
            fill();
        }
        return {buffer_.data() + at_, end_ - at_};
    }
    // n must not exceed the size of the view available last returned: at_ may reach end_ but not
    // pass it, since the refill test compares the two for equality.
    void skip(size_t n) { at_ += n; }

  private:
    bool fill() {
        // Called only when the buffer is used up. Adding the old length before resetting the
        // indexes keeps offset() continuous: after a full first buffer of 1048576 bytes, consumed_
        // is 1048576 and at_ is 0.
        consumed_ += end_;
        at_ = end_ = 0;
        const int n = gzread(file_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
        int code = Z_OK;
        const char* message = gzerror(file_, &code);
        // The code is checked even when bytes came back: for a gzip stream cut off in the middle
        // gzread returns what it could decode and reports the cut only through gzerror. Without
        // this, a truncated file would look like one that simply ended.
        if (n < 0 || (code != Z_OK && code != Z_STREAM_END)) {
            throw BadInput{consumed_, code == Z_ERRNO
                                          ? std::string("cannot read it: ") + std::strerror(errno)
                                          : std::string("damaged gzip data (") + message + ")"};
        }
        end_ = static_cast<size_t>(n);
        return n > 0;
    }

    gzFile file_ = nullptr;
    std::vector<char> buffer_;
    size_t at_ = 0;
    size_t end_ = 0;
    uint64_t consumed_ = 0;
};

// An integer as the export writes it.
struct Number {
    bool negative = false;
    // Turns false at a fraction or an exponent. magnitude holds only the digits before either, so
    // unsigned_number uses this flag to refuse such a number.
    bool whole = true;
    bool overflow = false;
    uint64_t magnitude = 0;
};

// One entry's object: the fields the import uses, the others skipped.
struct Entry {
    // Where the object's '{' stands. Errors about the entry as a whole, such as a missing name,
    // are reported there, because the parser has moved past the object by then.
    uint64_t offset = 0;
    bool has_name = false;
    std::string name;
    int64_t asize = 0;
    int64_t dsize = 0;
    bool has_dev = false;
    uint64_t dev = 0;
    bool has_ino = false;
    uint64_t ino = 0;
    // Kept apart from the value because a missing nlink matters: add_file uses it to tell linked
    // names and the names a gdu export has already counted.
    bool has_nlink = false;
    uint64_t nlink = 0;
    bool hlnkc = false;
    bool read_error = false;
    // Empty when the entry is not excluded; otherwise the export's reason, or "pattern" when the
    // export gave a bare true.
    std::string excluded;
    bool has_mtime = false;
    int64_t mtime = 0;
    bool has_mode = false;
    uint64_t mode = 0;
    bool has_files = false;
    int64_t files = 0;

    // One Entry serves the whole import, so every field has to fall back to its default, or an
    // inode number or exclusion would carry over to the next entry. The two strings are moved out
    // and back to keep their storage, which spares an allocation per entry.
    void clear() {
        const uint64_t keep_offset = offset;
        std::string keep_name = std::move(name);
        std::string keep_excluded = std::move(excluded);
        *this = Entry{};
        offset = keep_offset;
        name = std::move(keep_name);
        name.clear();
        excluded = std::move(keep_excluded);
        excluded.clear();
    }
};

// The pull parser: JSON tokens with their offsets, for the shapes of the export.
class Parser {
  public:
    explicit Parser(Input& in) : in_(in) {}

    [[noreturn]] void fail(uint64_t offset, const std::string& reason) const {
        throw BadInput{offset, reason};
    }
    [[noreturn]] void fail_here(const std::string& reason) { fail(in_.offset(), reason); }

    // Works on whole buffers and not byte by byte. A run of white space may reach the end of one
    // buffer and go on in the next, so the loop ends only at another byte or at the end of the
    // input.
    void skip_space() {
        for (;;) {
            const std::string_view part = in_.available();
            if (part.empty()) {
                return;
            }
            size_t n = 0;
            while (n < part.size() &&
                   (part[n] == ' ' || part[n] == '\n' || part[n] == '\r' || part[n] == '\t')) {
                ++n;
            }
            in_.skip(n);
            if (n < part.size()) {
                return;
            }
        }
    }
    // The next significant byte, not taken; −1 at the end.
    int next() {
        skip_space();
        return in_.peek();
    }
    void expect(char c, const char* what) {
        const int got = next();
        if (got != c) {
            unexpected(what);
        }
        in_.get();
    }
    [[noreturn]] void unexpected(const char* what) {
        // next() is asked again and not handed the byte, so the offset reported is that of the
        // offending byte after any white space.
        const int got = next();
        if (got < 0) {
            fail_here("the export ends early (truncated): expected " + std::string(what));
        }
        fail_here("not valid JSON here: expected " + std::string(what) + ", found " +
                  shown_byte(got));
    }
    static std::string shown_byte(int c) {
        // A space, control characters and bytes from 0x7F up are shown in hexadecimal, so the
        // message stays readable: a line feed becomes "byte 0x0a", while x becomes 'x'.
        if (c >= 0x21 && c < 0x7F) {
            return std::string("'") + static_cast<char>(c) + "'";
        }
        char text[16];
        std::snprintf(text, sizeof text, "byte 0x%02x", c);
        return text;
    }

    // A string, its escapes decoded, into out (cleared first); at most limit bytes. keep off
    // reads it to its end without keeping it (out stays empty), whatever its length.
    void string(std::string& out, size_t limit, const char* what, bool keep = true) {
        out.clear();
        const uint64_t start = in_.offset();
        expect('"', what);
        for (;;) {
            const std::string_view part = in_.available();
            if (part.empty()) {
                fail_here("the export ends early (truncated): in a string");
            }
            // Finds the longest run that can be copied as it is. The comparison is unsigned so
            // that bytes from 0x80 up, which make up UTF-8 names and names in other encodings,
            // pass unchanged and are not taken for control characters.
            size_t n = 0;
            while (n < part.size() && part[n] != '"' && part[n] != '\\' &&
                   static_cast<unsigned char>(part[n]) >= 0x20) {
                ++n;
            }
            // Tested on every round, also with n at 0 just before the closing quote, so the bytes
            // an escape added in the round before count towards the limit too.
            if (keep && out.size() + n > limit) {
                fail(start, "a string longer than " + std::to_string(limit) + " bytes");
            }
            if (keep) {
                out.append(part.data(), n);
            }
            in_.skip(n);
            if (n == part.size()) {
                continue; // the string goes on in the next buffer
            }
            const int c = in_.get();
            if (c == '"') {
                return;
            }
            if (c == '\\') {
                // Decoded even when the string is not kept, because an escaped quote must not end
                // the string and a malformed escape must still fail; the decoded bytes are then
                // thrown away.
                escape(out);
                if (!keep) {
                    out.clear();
                }
            } else if (c >= 0) {
                fail(in_.offset() - 1, "a control character in a string (not valid JSON)");
            }
        }
    }

    // A number; fail_here when there is none.
    Number number(const char* what) {
        Number result;
        const int first = next();
        if (first == '-') {
            result.negative = true;
            in_.get();
        }
        int c = in_.peek();
        if (c < '0' || c > '9') {
            unexpected(what);
        }
        while ((c = in_.peek()) >= '0' && c <= '9') {
            in_.get();
            const auto digit = static_cast<uint64_t>(c - '0');
            // Tests before multiplying, since the product could wrap. With 1844674407370955161
            // read so far, a digit 5 gives exactly 2^64 − 1 and is taken, while a 6 sets overflow.
            // The remaining digits are still consumed, so the caller can report the number as a
            // whole.
            if (result.magnitude > (UINT64_MAX - digit) / 10) {
                result.overflow = true;
            } else {
                result.magnitude = result.magnitude * 10 + digit;
            }
        }
        if (c == '.') {
            result.whole = false;
            in_.get();
            digits(what);
            c = in_.peek();
        }
        if (c == 'e' || c == 'E') {
            result.whole = false;
            in_.get();
            c = in_.peek();
            if (c == '+' || c == '-') {
                in_.get();
            }
            digits(what);
        }
        return result;
    }

    // A count of bytes or an identity: a whole number from 0 to 2^64 − 1.
    uint64_t unsigned_number(const char* key) {
        const uint64_t at = in_.offset();
        skip_space();
        const uint64_t start = in_.offset() > at ? in_.offset() : at;
        const Number n = number("a number");
        // Comes before the sign and fraction test, so a number that breaks both rules is reported
        // as too large.
        if (n.overflow) {
            fail(start, std::string("\"") + key + "\" is beyond 64 bits");
        }
        if (n.negative || !n.whole) {
            fail(start, std::string("\"") + key + "\" is not a whole number from 0 up");
        }
        return n.magnitude;
    }

    // A time or another signed whole number (a fraction is cut off).
    int64_t signed_number(const char* key) {
        skip_space();
        const uint64_t start = in_.offset();
        const Number n = number("a number");
        // Limiting the magnitude to INT64_MAX means the negation below cannot overflow; the price
        // is that −2^63 itself is refused.
        if (n.overflow || n.magnitude > static_cast<uint64_t>(INT64_MAX)) {
            fail(start, std::string("\"") + key + "\" is beyond 64 bits");
        }
        const auto value = static_cast<int64_t>(n.magnitude);
        return n.negative ? -value : value;
    }

    bool boolean() {
        const int c = next();
        if (c == 't' && literal("true")) {
            return true;
        }
        if (c == 'f' && literal("false")) {
            return false;
        }
        if (c == 'n' && literal("null")) {
            return false;
        }
        // ncdu writes its flags as true or false; a number counts as true when not 0.
        if (c == '-' || (c >= '0' && c <= '9')) {
            return number("true or false").magnitude != 0;
        }
        unexpected("true or false");
    }

    // Skips one value of any kind, nested at most max_depth levels.
    void skip_value() {
        // The closing brackets still awaited, innermost last, used in place of recursion so that a
        // deeply nested value cannot exhaust the call stack. Inside an array in an object it holds
        // "}]".
        std::string closers;
        do {
            const int c = next();
            if (c == '{' || c == '[') {
                // Checked before the bracket is taken, so the error offset is that of the bracket
                // that goes too deep.
                if (closers.size() >= static_cast<size_t>(NcduImport::max_depth)) {
                    fail_here("nesting deeper than " + std::to_string(NcduImport::max_depth) +
                              " levels");
                }
                in_.get();
                closers += c == '{' ? '}' : ']';
                if (next() == closers.back()) {
                    in_.get();
                    closers.pop_back();
                    continue;
                }
                if (c == '{') {
                    key_then_colon();
                }
                continue;
            }
            scalar();
            // After a value inside a container: a comma and the next, or its end.
            while (!closers.empty()) {
                const int after = next();
                if (after == ',') {
                    in_.get();
                    if (closers.back() == '}') {
                        key_then_colon();
                    }
                    break;
                }
                if (after == closers.back()) {
                    in_.get();
                    closers.pop_back();
                    continue;
                }
                unexpected(closers.back() == '}' ? "',' or '}'" : "',' or ']'");
            }
        } while (!closers.empty());
    }

    // "key": into key, the colon taken.
    void key_then_colon(std::string& key) {
        // The limit also holds for keys inside skipped values: a key of more than 256 decoded
        // bytes fails the import.
        string(key, 256, "a key (a string)");
        expect(':', "':'");
    }

    Input& input() { return in_; }

  private:
    void key_then_colon() {
        std::string key;
        key_then_colon(key);
    }
    void scalar() {
        const int c = next();
        if (c == '"') {
            std::string ignored;
            // Unknown string values are read without being kept, so the limit of 0 does not apply
            // and their length is not restricted.
            string(ignored, 0, "a value", false);
        } else if (c == 't') {
            literal_or_fail("true");
        } else if (c == 'f') {
            literal_or_fail("false");
        } else if (c == 'n') {
            literal_or_fail("null");
        } else {
            number("a value");
        }
    }
    void literal_or_fail(const char* word) {
        if (!literal(word)) {
            fail_here("not valid JSON here: expected " + std::string(word));
        }
    }
    // Takes bytes only as long as they match, so after a mismatch the next byte is the wrong one
    // and the error points at it: for "trux" that is the x. What follows the word is not looked at
    // here; in "truex" the caller finds the x where it expects a comma or an end.
    bool literal(const char* word) {
        for (const char* p = word; *p != '\0'; ++p) {
            const int c = in_.peek();
            if (c < 0) {
                fail_here("the export ends early (truncated)");
            }
            if (c != *p) {
                return false;
            }
            in_.get();
        }
        return true;
    }
    void digits(const char* what) {
        int c = in_.peek();
        if (c < '0' || c > '9') {
            unexpected(what);
        }
        while ((c = in_.peek()) >= '0' && c <= '9') {
            in_.get();
        }
    }
    unsigned hex4() {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            // Takes the byte before judging it, so the error for a wrong digit steps back by one.
            const int c = in_.get();
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<unsigned>(c - 'A' + 10);
            } else if (c < 0) {
                fail_here("the export ends early (truncated): in a string");
            } else {
                fail(in_.offset() - 1, "a \\u escape without four hexadecimal digits");
            }
        }
        return value;
    }
    void escape(std::string& out) {
        // The backslash has already been taken, so it stands one byte back; errors about the
        // escape point at it and not at its last digit.
        const uint64_t start = in_.offset() - 1;
        const int c = in_.get();
        switch (c) {
        case '"':
            out += '"';
            return;
        case '\\':
            out += '\\';
            return;
        case '/':
            out += '/';
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'n':
            out += '\n';
            return;
        case 'r':
            out += '\r';
            return;
        case 't':
            out += '\t';
            return;
        case 'u':
            break;
        case -1:
            fail_here("the export ends early (truncated): in a string");
        default:
            fail(start, "an escape that JSON does not know: \\" + shown_byte(c));
        }
        unsigned code = hex4();
        if (code >= 0xD800 && code < 0xDC00) {
            if (in_.get() != '\\' || in_.get() != 'u') {
                fail(start, "a \\u escape of half a character (a lone surrogate)");
            }
            const unsigned low = hex4();
            if (low < 0xDC00 || low >= 0xE000) {
                fail(start, "a \\u escape of half a character (a lone surrogate)");
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code < 0xE000) {
            fail(start, "a \\u escape of half a character (a lone surrogate)");
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    Input& in_;
};

// Caps a size at INT64_MAX where a plain cast would turn it negative: 2^63 becomes 2^63 − 1.
int64_t size_value(uint64_t bytes) {
    return bytes > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(bytes);
}

// Reads one entry's object, the '{' next.
void read_entry(Parser& p, Entry& e) {
    // A key that appears twice simply overwrites the earlier value; a key that is missing leaves
    // the default set here.
    e.clear();
    p.skip_space();
    e.offset = p.input().offset();
    p.expect('{', "an entry's object ('{')");
    // An empty object is accepted here; the missing name is refused by whoever uses the entry, at
    // the offset kept above.
    if (p.next() == '}') {
        p.input().get();
        return;
    }
    std::string key;
    for (;;) {
        p.key_then_colon(key);
        if (key == "name") {
            p.string(e.name, NcduImport::max_name_bytes, "a name (a string)");
            e.has_name = true;
        } else if (key == "asize") {
            e.asize = size_value(p.unsigned_number("asize"));
        } else if (key == "dsize") {
            e.dsize = size_value(p.unsigned_number("dsize"));
        } else if (key == "dev") {
            e.dev = p.unsigned_number("dev");
            e.has_dev = true;
        } else if (key == "ino") {
            e.ino = p.unsigned_number("ino");
            e.has_ino = true;
        } else if (key == "nlink") {
            e.nlink = p.unsigned_number("nlink");
            e.has_nlink = true;
        } else if (key == "hlnkc") {
            e.hlnkc = p.boolean();
        } else if (key == "read_error") {
            e.read_error = p.boolean();
        } else if (key == "excluded") {
            if (p.next() == '"') {
                // The reason is kept as text because "otherfs" and its like lead to a row of their
                // own, while any other reason drops the entry.
                p.string(e.excluded, 64, "a string");
            } else {
                e.excluded = p.boolean() ? "pattern" : "";
            }
        } else if (key == "mtime") {
            e.mtime = p.signed_number("mtime");
            e.has_mtime = true;
        } else if (key == "mode") {
            e.mode = p.unsigned_number("mode");
            e.has_mode = true;
        } else if (key == "brimscan_files") {
            e.files = size_value(p.unsigned_number("brimscan_files"));
            e.has_files = true;
        } else {
            // Fields this import has no use for are skipped whatever their type, so an export with
            // additional keys can still be read.
            p.skip_value();
        }
        const int c = p.next();
        if (c == ',') {
            p.input().get();
            continue;
        }
        if (c == '}') {
            p.input().get();
            return;
        }
        p.unexpected("',' or '}'");
    }
}

// Why a name of an entry cannot be a file's name; empty when it can.
std::string name_problem(const std::string& name) {
    // Names are joined to their directory's path with '/', so a name holding one, or one of the
    // two dot names, would point at another place in the tree. The root is exempt from this test
    // because its name is a whole path.
    if (name.empty()) {
        return "an empty name";
    }
    if (name == "." || name == "..") {
        return "the name \"" + name + "\"";
    }
    if (name.find('/') != std::string::npos) {
        return "a name holding '/'";
    }
    if (name.find('\0') != std::string::npos) {
        return "a name holding a NUL byte";
    }
    return "";
}

// These reasons say that the entry is a directory belonging to another file system. It then
// becomes an empty row flagged as a mount point, whereas entries excluded for other reasons leave
// no trace.
bool is_other_file_system(const std::string& excluded) {
    return excluded == "otherfs" || excluded == "othfs" || excluded == "kernfs";
}

// Writes to the records' file through a buffer; offsets count from 0.
class RecordFile {
  public:
    explicit RecordFile(const std::string& place) {
        // An unnamed file leaves nothing to clean up, even when the process is killed. Not every
        // file system supports O_TMPFILE, hence the second way below.
        fd_ = open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            std::string name = place + "/brimscan-import-XXXXXX";
            fd_ = mkostemp(name.data(), O_CLOEXEC);
            if (fd_ >= 0) {
                // mkostemp has put the real name into the string. Removing it at once leaves the
                // file reachable through the descriptor only, so its space is freed when that
                // closes.
                unlink(name.c_str());
            }
        }
        if (fd_ < 0) {
            throw std::runtime_error("cannot make a temporary file in " + place + ": " +
                                     std::strerror(errno));
        }
        buffer_.reserve(input_buffer_bytes);
    }
    ~RecordFile() { close(fd_); }
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Where the next byte will lie in the file, counting what is still buffered; write_record
    // relies on this to know a record's position before it reaches the disk.
    uint64_t offset() const { return written_ + buffer_.size(); }
    void put(const void* data, size_t n) {
        // Data larger than the whole buffer is still taken in one piece after the flush: the
        // string grows past its reserved size, and the next call writes it out.
        if (buffer_.size() + n > input_buffer_bytes) {
            flush();
        }
        buffer_.append(static_cast<const char*>(data), n);
    }
    // The width written is that of the argument's type, in the machine's own byte order.
    // RecordReader must ask for the same types in the same order, and the length computed in
    // write_record counts on those widths.
    template <typename T> void put_value(T value) { put(&value, sizeof value); }
    void put_text(std::string_view text) {
        put_value(static_cast<uint32_t>(text.size()));
        put(text.data(), text.size());
    }
    void flush() {
        size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
            // A write may be interrupted or accept only part of the data; the loop goes on from
            // the byte after the last one written, since a gap would shift all later offsets.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                throw std::runtime_error(std::string("cannot write the temporary file: ") +
                                         std::strerror(errno));
            }
            done += static_cast<size_t>(n);
        }
        written_ += buffer_.size();
        buffer_.clear();
    }
    // Reads bytes at offset (after flush) into out.
    void read_at(uint64_t offset, size_t n, std::string& out) const {
        out.resize(n);
        size_t done = 0;
        while (done < n) {
            // pread leaves the file position alone, so reading does not disturb where write would
            // go on.
            const ssize_t got =
                pread(fd_, out.data() + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                throw std::runtime_error(std::string("cannot read the temporary file: ") +
                                         (got < 0 ? std::strerror(errno) : "it is shorter"));
            }
            done += static_cast<size_t>(got);
        }
    }

  private:
    int fd_ = -1;
    std::string buffer_;
    uint64_t written_ = 0;
};

struct Candidate {
    std::string path;
    int64_t apparent = 0;
    int64_t disk = 0;
    int64_t mtime = 0;
};
// The heap's order: the smallest on top; equal sizes, the later path first out.
bool larger(const Candidate& a, const Candidate& b) {
    // Passed to the standard heap functions as "less than", this puts the smallest candidate at
    // the front, where it can be compared and replaced. With equal sizes the path decides: of a
    // and b, b stands in front and goes first.
    return a.apparent != b.apparent ? a.apparent > b.apparent : a.path < b.path;
}

// A directory whose array is still open.
struct OpenDirectory {
    // Empty for the root, whose full path is kept in root_.
    std::string name;
    size_t path_size = 0; // the length of the path up to and with this directory
    uint8_t attr = 0;
    // The sums cover the files directly in this directory that have one name; those with several
    // are added in the second pass.
    int64_t own_apparent = 0;
    int64_t own_disk = 0;
    int64_t files = 0;
    int64_t newest_mtime = 0;
    int64_t flags = 0;
    // Needed because a linked file may give only its inode number, which identifies a file only
    // together with its device.
    uint64_t dev = 0;
    std::vector<LinkedName> linked;
    // Name and record offset of each closed subdirectory; the names serve only for sorting and are
    // not written with this record.
    std::vector<std::pair<std::string, uint64_t>> children;
};

// Identifies a file across its names: two names with the same device and inode number are one
// file.
struct Key {
    uint64_t dev;
    uint64_t ino;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    size_t operator()(const Key& k) const {
        // The multiplication spreads neighbouring inode numbers over the high bits before the
        // device is mixed in. A collision costs only time, since equality compares both numbers.
        return std::hash<uint64_t>()(k.ino * 0x9E3779B97F4A7C15ULL ^ k.dev);
    }
};

// A record read back: see write_record for its layout.
class RecordReader {
  public:
    explicit RecordReader(std::string_view bytes) : at_(bytes.data()), end_(at_ + bytes.size()) {}
    template <typename T> T value() {
        T v;
        // Names of any length stand between the numbers, so a number may lie at an unaligned
        // address; memcpy reads it there without undefined behaviour.
        std::memcpy(&v, at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    std::string_view text() {
        const auto n = value<uint32_t>();
        // The view points into the record's bytes and must be copied before that buffer is read
        // into again.
        const std::string_view t(at_, n);
        at_ += n;
        return t;
    }

  private:
    const char* at_;
    const char* end_;
};

} // namespace

struct NcduImport::Impl {
    explicit Impl(const std::string& temp_dir) : records(temp_dir) {}
    RecordFile records;
    // Set when the root closes, as the last record written; record starts its walk from here.
    uint64_t root_offset = 0;
    std::vector<Candidate> largest; // a heap by larger
    // Whether the export names gdu as its program, which changes how add_file treats names flagged
    // as hard links.
    bool gdu = false;

    void offer(const std::string& path, int64_t apparent, int64_t disk, int64_t mtime) {
        Candidate c{path, apparent, disk, mtime};
        // Fills the heap first; once full, a newcomer replaces the smallest only if it ranks above
        // it. Pop moves the smallest to the back, where it is overwritten, and push restores the
        // order.
        if (largest.size() < largest_kept) {
            largest.push_back(std::move(c));
            std::push_heap(largest.begin(), largest.end(), larger);
        } else if (larger(c, largest.front())) {
            std::pop_heap(largest.begin(), largest.end(), larger);
            largest.back() = std::move(c);
            std::push_heap(largest.begin(), largest.end(), larger);
        }
    }
    bool wanted(int64_t apparent) const {
        // Lets add_file skip building a path for files that have no chance. Equal sizes pass,
        // because offer then decides between them by path.
        return largest.size() < largest_kept || apparent >= largest.front().apparent;
    }

    // Record layout: u32 length of what follows; name; attr; own apparent, disk, files, newest
    // mtime, flags; dev; u32 count of linked names, each name, dev, ino, nlink, asize, dsize,
    // mtime; u32 count of subdirectories, each its record's offset. Names are u32 length, bytes.
    uint64_t write_record(OpenDirectory& d) {
        // Sorted here, so the second pass can follow the offsets as they stand. Children are
        // complete by now: a directory closes only after everything inside it has.
        std::sort(d.children.begin(), d.children.end(),
                  [](const auto& a, const auto& b) { return native_name_order(a.first, b.first); });
        // Must equal the bytes put below, since record reads exactly this many. A directory "src"
        // with two subdirectories and no linked names gives 4 + 3 + 1 + 40 + 8 + 4 + 4 + 16 = 80,
        // and occupies 84 bytes with the length itself. A linked name "a.txt" would add 4 + 5 + 48
        // = 57.
        uint64_t length = 4 + d.name.size() + 1 + 5 * 8 + 8 + 4 + 4 + 8 * d.children.size();
        for (const LinkedName& l : d.linked) {
            length += 4 + l.name.size() + 6 * 8;
        }
        // Taken before the length is written, so the offset points at the length field, which is
        // where visit begins to read.
        const uint64_t at = records.offset();
        records.put_value(static_cast<uint32_t>(length));
        records.put_text(d.name);
        records.put_value(d.attr);
        records.put_value(d.own_apparent);
        records.put_value(d.own_disk);
        records.put_value(d.files);
        records.put_value(d.newest_mtime);
        records.put_value(d.flags);
        records.put_value(d.dev);
        records.put_value(static_cast<uint32_t>(d.linked.size()));
        for (const LinkedName& l : d.linked) {
            records.put_text(l.name);
            records.put_value(l.device);
            records.put_value(l.inode);
            records.put_value(l.links);
            records.put_value(l.apparent);
            records.put_value(l.disk);
            records.put_value(l.mtime);
        }
        records.put_value(static_cast<uint32_t>(d.children.size()));
        for (const auto& child : d.children) {
            records.put_value(child.second);
        }
        return at;
    }
};

// Making the temporary file may fail, and that exception leaves the constructor; it does not come
// back through read's error text.
NcduImport::NcduImport(const std::string& temp_dir) : impl_(new Impl(temp_dir)) {}
NcduImport::~NcduImport() {
    delete impl_;
}

namespace {

// The attribute byte of the directory search: directory, hidden for a name that starts with
// '.', read-only when the export gives a mode its owner may not write.
uint8_t directory_attr(const Entry& e) {
    // For ".git" with mode 0555 the result is 0x10 | 0x02 | 0x01 = 0x13, since 0555 & 0200 is 0.
    // Without a mode in the export the read-only bit stays off.
    uint8_t attr = 0x10;
    if (e.name.starts_with('.')) {
        attr |= 0x02;
    }
    if (e.has_mode && (e.mode & 0200) == 0) {
        attr |= 0x01;
    }
    return attr;
}

} // namespace

bool NcduImport::read(int fd, const std::string& shown_path, std::string& error) {
    try {
        Input in(fd);
        Parser p(in);
        if (p.next() != '[') {
            if (p.next() < 0) {
                p.fail_here("the export is empty");
            }
            p.fail_here("not an ncdu export: it does not begin with '[' (found " +
                        Parser::shown_byte(p.next()) + ")");
        }
        in.get();
        p.skip_space();
        // Remembered because the number has been consumed by the time its value is judged.
        const uint64_t major_at = in.offset();
        const uint64_t major = p.unsigned_number("major version");
        if (major != 1) {
            p.fail(major_at,
                   "format major version " + std::to_string(major) + " (this reads version 1)");
        }
        p.expect(',', "','");
        // Must be a whole number, but any value is accepted: later minor versions may add keys and
        // array items, which are skipped.
        p.unsigned_number("minor version");
        p.expect(',', "','");
        p.expect('{', "the export's metadata object ('{')");
        if (p.next() == '}') {
            in.get();
        } else {
            std::string key;
            for (;;) {
                p.key_then_colon(key);
                if (key == "progname") {
                    p.string(progname_, 256, "a string");
                } else if (key == "timestamp") {
                    timestamp_ = p.signed_number("timestamp");
                } else {
                    p.skip_value();
                }
                const int c = p.next();
                if (c == ',') {
                    in.get();
                    continue;
                }
                if (c != '}') {
                    p.unexpected("',' or '}'");
                }
                in.get();
                break;
            }
        }
        // Settled before the first entry is read, because add_file depends on it; the metadata
        // object precedes the tree, so the name is known here if it is given at all.
        impl_->gdu = progname_ == "gdu";
        p.expect(',', "','");
        p.skip_space();
        if (in.peek() != '[') {
            p.unexpected("the root directory's array ('[')");
        }
        in.get();

        // The path from the root to the current directory, one element per open array. A stack in
        // place of recursion keeps the depth of the tree off the call stack.
        std::vector<OpenDirectory> open;
        std::string path;
        Entry e;
        // Opens the directory of entry e (its object read) below the open ones.
        auto open_directory = [&](bool is_root) {
            if (!e.has_name) {
                p.fail(e.offset, "a directory without a name");
            }
            if (is_root) {
                if (e.name.empty() || e.name.find('\0') != std::string::npos) {
                    p.fail(e.offset, "the root's path is empty or holds a NUL byte");
                }
            } else if (const std::string problem = name_problem(e.name); !problem.empty()) {
                p.fail(e.offset, problem);
            }
            // The number of open directories is the depth of the new one, the root having 0, so a
            // directory exactly max_depth deep is still accepted.
            if (open.size() > static_cast<size_t>(max_depth)) {
                p.fail(e.offset,
                       "nesting deeper than " + std::to_string(max_depth) + " directories");
            }
            OpenDirectory d;
            // An export may leave dev out where it equals the parent's, so it is inherited; a root
            // without one gets 0.
            d.dev = e.has_dev ? e.dev : (open.empty() ? 0 : open.back().dev);
            if (is_root) {
                root_ = e.name;
                path = e.name;
                // "/srv/data/" becomes "/srv/data", while "/" stays as it is. That is the one path
                // that can still end in a slash, and the reason for the ends_with test before each
                // join.
                while (path.size() > 1 && path.back() == '/') {
                    path.pop_back();
                }
                d.name.clear();
                d.attr = 0;
            } else {
                if (!path.ends_with('/')) {
                    path += '/';
                }
                path += e.name;
                d.name = e.name;
                d.attr = directory_attr(e);
            }
            // Taken after the name was appended, so cutting path back to this length restores this
            // directory's path whenever one of its children closes.
            d.path_size = path.size();
            d.own_disk = e.dsize; // its own blocks; a directory's asize counts nothing
            d.newest_mtime = e.has_mtime ? e.mtime : 0;
            if (e.read_error) {
                d.flags |= directory_flags::unreadable;
            }
            if (is_other_file_system(e.excluded)) {
                d.flags |= directory_flags::mount_point;
            }
            open.push_back(std::move(d));
        };
        auto close_directory = [&] {
            OpenDirectory& d = open.back();
            const uint64_t at = impl_->write_record(d);
            // The name is moved out only after the record has been written with it, and before
            // pop_back destroys the element that d refers to.
            std::string name = std::move(d.name);
            open.pop_back();
            if (open.empty()) {
                impl_->root_offset = at;
                return;
            }
            // The parent learns of the child only now, when its record has an offset. Cutting the
            // path back then makes it right for the parent's next entry.
            open.back().children.emplace_back(std::move(name), at);
            path.resize(open.back().path_size);
        };
        auto add_file = [&] {
            if (!e.has_name) {
                p.fail(e.offset, "an entry without a name");
            }
            if (const std::string problem = name_problem(e.name); !problem.empty()) {
                p.fail(e.offset, problem);
            }
            OpenDirectory& d = open.back();
            if (!e.excluded.empty()) {
                if (is_other_file_system(e.excluded)) {
                    // A mount point: a directory row with nothing in it.
                    OpenDirectory mount;
                    mount.name = e.name;
                    mount.attr = directory_attr(e);
                    // The mount's own record carries no sizes and no children: what is mounted
                    // there is not part of this scan.
                    mount.flags = directory_flags::mount_point;
                    const uint64_t at = impl_->write_record(mount);
                    d.children.emplace_back(e.name, at);
                }
                return;
            }
            // Without an inode number the names of one file cannot be matched, so such an entry is
            // counted as an ordinary file even when nlink is above 1.
            const bool linked = e.has_ino && (e.hlnkc || (e.has_nlink && e.nlink > 1));
            if (linked && impl_->gdu && e.hlnkc && !e.has_nlink) {
                return; // a name after the one gdu counted
            }
            const int64_t mtime = e.has_mtime ? e.mtime : 0;
            if (linked) {
                // Nothing is added to the directory's sums yet: only the first name met in the
                // second pass counts, and that order is not known here. A missing nlink is taken
                // as 2, the fewest names a hard-linked file has.
                d.linked.push_back(LinkedName{0, e.name, e.has_dev ? e.dev : d.dev, e.ino,
                                              e.has_nlink ? e.nlink : 2, e.asize, e.dsize, mtime});
                return;
            }
            d.own_apparent = add_saturated(d.own_apparent, e.asize);
            d.own_disk = add_saturated(d.own_disk, e.dsize);
            // An entry may stand for several files and gives their number; otherwise it counts as
            // one.
            d.files = add_saturated(d.files, e.has_files ? e.files : 1);
            d.newest_mtime = std::max(d.newest_mtime, mtime);
            // An entry with a file count is left out of the largest files, since its size does not
            // belong to one file at one path.
            if (impl_->wanted(e.asize) && !e.has_files) {
                std::string file = path;
                if (!file.ends_with('/')) {
                    file += '/';
                }
                impl_->offer(file + e.name, e.asize, e.dsize, mtime);
            }
        };

        read_entry(p, e);
        open_directory(true);
        // Each round takes either the end of the current array or a comma and one item. In
        // [{"name":"/d"},{"name":"a"},[{"name":"b"}]] the root is open at the start; the rounds
        // add file a, open b, close b and close the root, which empties the stack and ends the
        // loop.
        while (!open.empty()) {
            const int c = p.next();
            if (c == ']') {
                in.get();
                close_directory();
                continue;
            }
            if (c != ',') {
                p.unexpected("',' or ']'");
            }
            in.get();
            const int item = p.next();
            if (item == '[') {
                in.get();
                read_entry(p, e);
                open_directory(false);
            } else if (item == '{') {
                read_entry(p, e);
                add_file();
            } else {
                p.unexpected("an entry ('{') or a directory ('[')");
            }
        }
        // The header array may hold more after the root in a later minor version.
        for (;;) {
            const int c = p.next();
            if (c == ']') {
                in.get();
                break;
            }
            if (c != ',') {
                p.unexpected("']'");
            }
            in.get();
            // Taken as single values of any shape and ignored, so they do not affect the tree
            // already read.
            p.skip_value();
        }
        if (p.next() >= 0) {
            p.fail_here("more after the end of the export");
        }
        // record reads the file with pread, which does not see bytes still in the buffer.
        impl_->records.flush();
    } catch (const BadInput& bad) {
        // BadInput is no std::exception, so it needs its own handler, which can add the offset.
        // Failures of the temporary file end up in the next one, where an offset in the export
        // would mean nothing.
        error = shown_path + ": byte " + std::to_string(bad.offset) + ": " + bad.reason;
        return false;
    } catch (const std::exception& failure) {
        error = shown_path + ": " + failure.what();
        return false;
    }
    return true;
}

bool NcduImport::record(ScanWriter& writer, const ScanStart& start, int64_t finished_ns,
                        std::string& error) {
    auto failed = [&] {
        // The text is fetched before the scan is abandoned, so that abandoning cannot replace the
        // reason for the failure.
        error = writer.error();
        writer.abandon();
        return false;
    };
    if (!writer.begin_scan(start)) {
        return failed();
    }
    std::vector<Candidate> largest = std::move(impl_->largest);
    impl_->largest.clear();
    for (const Candidate& c : largest) {
        // These are files with one name, whose paths were known in the first pass. Files with
        // several names are offered during the walk, under the name met first.
        if (writer.wants_file(c.apparent) &&
            !writer.add_file_candidate(c.path, c.apparent, c.disk, c.mtime)) {
            return failed();
        }
    }
    largest = {};

    struct Frame {
        std::vector<uint64_t> children;
        // Index of the child to visit next; the frame is finished when it reaches the number of
        // children.
        size_t next = 0;
        size_t path_size = 0;
    };
    // Spans the whole walk, since the names of one file may lie in directories far apart.
    std::unordered_set<Key, KeyHash> met;
    std::vector<Frame> frames;
    std::string path = root_;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    std::string bytes;
    std::vector<LinkedName> linked;
    try {
        auto visit = [&](uint64_t offset, int depth) -> bool {
            // Two reads, because the record's size is known only from its first four bytes.
            impl_->records.read_at(offset, 4, bytes);
            uint32_t length = 0;
            std::memcpy(&length, bytes.data(), 4);
            impl_->records.read_at(offset + 4, length, bytes);
            RecordReader r(bytes);
            const std::string name(r.text());
            DirectoryFigures f;
            f.depth = depth;
            f.name = name;
            f.attr = r.value<uint8_t>();
            f.own_apparent = r.value<int64_t>();
            f.own_disk = r.value<int64_t>();
            f.files = r.value<int64_t>();
            f.newest_mtime = r.value<int64_t>();
            f.flags = r.value<int64_t>();
            // Read only to step over it: each linked name carries its own device.
            r.value<uint64_t>(); // dev
            // The root's record has an empty name, and path already holds the root.
            if (depth > 0) {
                if (!path.ends_with('/')) {
                    path += '/';
                }
                path += name;
            }
            linked.resize(r.value<uint32_t>());
            for (LinkedName& l : linked) {
                l.name = r.text();
                l.device = r.value<uint64_t>();
                l.inode = r.value<uint64_t>();
                l.links = r.value<uint64_t>();
                l.apparent = r.value<int64_t>();
                l.disk = r.value<int64_t>();
                l.mtime = r.value<int64_t>();
                // insert succeeds only for the first name of a file. If directories a and b each
                // hold a name of one 100-byte file and a is walked first, a gets the 100 bytes and
                // one file, and b gets nothing from it. This keeps the total of the tree free of
                // double counting.
                if (met.insert(Key{l.device, l.inode}).second) {
                    f.own_apparent = add_saturated(f.own_apparent, l.apparent);
                    f.own_disk = add_saturated(f.own_disk, l.disk);
                    f.files = add_saturated(f.files, 1);
                    f.newest_mtime = std::max(f.newest_mtime, l.mtime);
                    if (writer.wants_file(l.apparent)) {
                        const std::string file = path + (path.ends_with('/') ? "" : "/") + l.name;
                        if (!writer.add_file_candidate(file, l.apparent, l.disk, l.mtime)) {
                            return false;
                        }
                    }
                }
            }
            // Has to wait until the linked names above have been counted, as the directory's
            // figures are handed over in one piece.
            if (!writer.add_directory(f)) {
                return false;
            }
            // The row just added is the last one. All linked names are recorded against it,
            // including those whose bytes were counted elsewhere.
            const int64_t index = writer.directories_added() - 1;
            for (const LinkedName& l : linked) {
                if (!writer.add_linked_name(index, l.name, l.device, l.inode, l.links, l.apparent,
                                            l.disk, l.mtime)) {
                    return false;
                }
            }
            Frame frame;
            frame.children.resize(r.value<uint32_t>());
            for (uint64_t& child : frame.children) {
                child = r.value<uint64_t>();
            }
            frame.path_size = path.size();
            frames.push_back(std::move(frame));
            return true;
        };
        if (!visit(impl_->root_offset, 0)) {
            return failed();
        }
        // Kept apart because the root's frame is gone by the time the path is cut back for the
        // last time.
        const size_t root_size = frames.back().path_size;
        while (!frames.empty()) {
            Frame& top = frames.back();
            if (top.next == top.children.size()) {
                frames.pop_back();
                // The finished directory's name is cut off, so that its next sibling is appended
                // to the parent's path.
                path.resize(frames.empty() ? root_size : frames.back().path_size);
                continue;
            }
            // Copied out with the index already advanced, because visit pushes a frame and may
            // move the vector, after which top no longer refers to anything valid.
            const uint64_t child = top.children[top.next++];
            path.resize(top.path_size);
            // The number of frames is the child's depth: with only the root's frame on the stack
            // it is 1. It is computed before visit pushes the child's own frame.
            if (!visit(child, static_cast<int>(frames.size()))) {
                return failed();
            }
        }
    } catch (const std::exception& failure) {
        // Reached when the temporary file cannot be read back or memory runs out. The reason then
        // comes from the exception and not from the writer, but the scan is abandoned just the
        // same.
        error = failure.what();
        writer.abandon();
        return false;
    }
    // The walk has to be ended before the scan is finished; if the first call fails, the second is
    // not made.
    if (!writer.end_walk() || !writer.finish_scan(finished_ns)) {
        return failed();
    }
    return true;
}
