/*
 * Keeps a process-wide table of change listeners and a change count per drive letter, all in one
 * hub behind one lock. A listener registers under a growing key, and a change told for a drive or
 * an owner runs the matching entries on the telling thread while the lock is held. The lock is
 * recursive, so a listener can call back into these functions.
 */
#include "scan/drive_changes.h"

#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace drive_changes {
namespace {

struct Entry {
    char drive = 0;
    const void* owner = nullptr;
    std::shared_ptr<Listener> listener;
};

// Recursive: a listener may add and remove listeners on the thread that tells.
struct Hub {
    std::recursive_mutex mutex;
    int next_key = 1;
    std::map<int, Entry> entries;
    std::array<uint64_t, 26> revisions{};
};

Hub& hub() {
    static Hub the_hub;
    return the_hub;
}

// Gives 0 to 25 for a letter of either case, so 'c' and 'C' both give 2, and -1 for anything else.
int slot_of(char drive_letter) {
    const int upper = std::toupper(static_cast<unsigned char>(drive_letter));
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

// Calls the listeners whose entries `wanted` picks, in the order they were added; those
// stopped meanwhile (by a listener before them) are passed over. The lock is held.
template <typename Wanted> void call(Hub& h, Wanted wanted) {
    // Keys are gathered first because a listener may erase entries, which could invalidate a
    // running map iterator. Listeners added during the calls wait for the next change.
    std::vector<int> keys;
    for (const auto& [key, entry] : h.entries) {
        if (wanted(entry)) {
            keys.push_back(key);
        }
    }
    for (int key : keys) {
        if (auto found = h.entries.find(key); found != h.entries.end()) {
            // This copy keeps the function alive while it runs, even if it stops itself and its
            // entry is erased.
            const std::shared_ptr<Listener> listener = found->second.listener;
            (*listener)();
        }
    }
}

} // namespace

int listen(char drive_letter, Listener listener, const void* owner) {
    Hub& h = hub();
    const std::lock_guard<std::recursive_mutex> lock(h.mutex);
    const int key = h.next_key++;
    const int slot = slot_of(drive_letter);
    // An entry with drive '\0' matches no tell(), but tell_owner() still reaches it.
    h.entries.emplace(key, Entry{slot < 0 ? '\0' : static_cast<char>('A' + slot), owner,
                                 std::make_shared<Listener>(std::move(listener))});
    return key;
}

void stop(int key) {
    Hub& h = hub();
    const std::lock_guard<std::recursive_mutex> lock(h.mutex);
    h.entries.erase(key);
}

void stop_all_of(const void* owner) {
    // Listeners without an owner store null, so a null here would otherwise erase them all.
    if (owner == nullptr) {
        return;
    }
    Hub& h = hub();
    const std::lock_guard<std::recursive_mutex> lock(h.mutex);
    std::erase_if(h.entries, [owner](const auto& item) { return item.second.owner == owner; });
}

void tell(char drive_letter) {
    const int slot = slot_of(drive_letter);
    if (slot < 0) {
        return;
    }
    Hub& h = hub();
    const std::lock_guard<std::recursive_mutex> lock(h.mutex);
    ++h.revisions[static_cast<size_t>(slot)];
    const char drive = static_cast<char>('A' + slot);
    call(h, [drive](const Entry& entry) { return entry.drive == drive; });
}

void tell_owner(const void* owner) {
    if (owner == nullptr) {
        return;
    }
    Hub& h = hub();
    const std::lock_guard<std::recursive_mutex> lock(h.mutex);
    call(h, [owner](const Entry& entry) { return entry.owner == owner; });
}

uint64_t revision(char drive_letter) {
    const int slot = slot_of(drive_letter);
    if (slot < 0) {
        return 0;
    }
    Hub& h = hub();
    const std::lock_guard<std::recursive_mutex> lock(h.mutex);
    return h.revisions[static_cast<size_t>(slot)];
}

} // namespace drive_changes
