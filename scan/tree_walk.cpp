#include "scan/tree_walk.h"

#include "platform/dir_cursor.h"
#include "platform/run_time.h"
#include "scan/dir_listing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

WalkedDirectory walked(const RecordedSubdir& dir, DirectorySummary& found,
                       const ListingBase& base) {
    return {dir.dos_path,        dir.self.attr,
            found.own_bytes,     found.files,
            &dir.relative_path,  base.recording != nullptr ? &found.own : nullptr,
            found.may_be_refused};
}

// Walks on the calling thread alone. failure gets the code of a listing that stopped the walk
// before the sink heard of that directory, or 0 when the walk went through and the sink heard
// finished(), or when the sink stopped it.
void walk_on_this_thread(const RecordedSubdir& start, const ListingBase& base, WalkSink& sink,
                         int& failure) {
    struct Frame {
        RecordedSubdirs subdirs;
        size_t next = 0;
    };
    DirCursor cursor(base.fd, base.descriptors_per_cursor, base.error);
    DirectorySummary top = list_recorded_subdir(start, cursor, base);
    if ((failure = top.failure) != 0) {
        return;
    }
    sink.directory(walked(start, top, base));
    if (sink.stopped()) {
        return;
    }
    std::vector<Frame> stack;
    if (!top.subdirs.empty()) {
        stack.push_back(Frame{std::move(top.subdirs)});
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.subdirs.size()) {
            stack.pop_back();
            continue;
        }
        const RecordedSubdir dir = frame.subdirs.make(frame.next++);
        DirectorySummary found = list_recorded_subdir(dir, cursor, base);
        if ((failure = found.failure) != 0) {
            return;
        }
        sink.directory(walked(dir, found, base));
        if (sink.stopped()) {
            return;
        }
        if (!found.subdirs.empty()) {
            stack.push_back(Frame{std::move(found.subdirs)});
        }
    }
    sink.finished();
}

// The parallel walk. Each worker walks a task, a run of sibling subtrees, depth first on its
// own, with a stack of its own that only a thief ever shares: an idle worker takes a run of the
// untouched siblings of another worker's stack as a task of its own (steal says which), and
// the victim puts the thief's output in its own output where those siblings would have come. So
// there is no queue that every directory passes through. The walking thread reads the outputs in
// that nested order, which is the pre-order, and hands them to the sink.
class ParallelWalk {
  public:
    ParallelWalk(WalkSink& sink, int threads, const ListingBase& base, int64_t ahead)
        : sink_(sink), base_(base), workers_(static_cast<size_t>(threads)),
          max_ahead_entries_(std::max<int64_t>(ahead, 1)) {
        for (auto& worker : workers_) {
            worker = std::make_unique<Worker>(base_);
        }
    }

    // The failure code of a listing that stopped the walk, 0 when it went through.
    int run(const RecordedSubdir& start) {
        auto root = std::make_shared<Task>();
        root->roots.given.push_back(start);
        frontier_.store(root.get());
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < workers_.size(); ++i) {
            threads.emplace_back([this, i, root] { work(i, i == 0 ? root : nullptr); });
        }
        const int failure = walk_in_order(root);
        stopping_.store(true);
        { std::lock_guard lock(idle_mutex_); }
        idle_.notify_all();
        threads.clear();
        if (failure == 0 && !sink_.stopped()) {
            sink_.finished();
        }
        return failure;
    }

  private:
    struct Task;
    using TaskPtr = std::shared_ptr<Task>;

    // The examination of a wide directory's entries, shared with the idle workers.
    class Helpers final : public StatSplitter {
      public:
        explicit Helpers(ParallelWalk& walk) : walk_(walk) {}

        void run(size_t count, const std::function<void(size_t)>& job) override {
            run_beside(count, job, [] {});
        }

        void run_beside(size_t count, const std::function<void(size_t)>& job,
                        const std::function<void()>& beside) override {
            auto shared = std::make_shared<Job>();
            shared->count = count;
            shared->job = &job;
            {
                std::lock_guard lock(mutex_);
                jobs_.push_back(shared);
            }
            if (walk_.idle_count_.load(std::memory_order_relaxed) > 0) {
                walk_.idle_.notify_all();
            }
            beside();
            (void)take_part(*shared);
            while (shared->done.load() < count) {
                std::this_thread::yield(); // the last jobs end on other threads
            }
            std::lock_guard lock(mutex_);
            jobs_.erase(std::find(jobs_.begin(), jobs_.end(), shared));
        }

        // Takes part in a waiting examination; false when there is none.
        bool help() {
            std::shared_ptr<Job> job;
            {
                std::lock_guard lock(mutex_);
                if (jobs_.empty()) {
                    return false;
                }
                job = jobs_.front();
            }
            return take_part(*job);
        }

      private:
        struct Job {
            size_t count = 0;
            const std::function<void(size_t)>* job = nullptr; // valid while a job is left
            std::atomic<size_t> next{0};
            std::atomic<size_t> done{0};
        };

        // Whether it did any of the jobs.
        static bool take_part(Job& job) {
            bool did = false;
            for (size_t i = job.next++; i < job.count; i = job.next++) {
                (*job.job)(i);
                ++job.done;
                did = true;
            }
            return did;
        }

        ParallelWalk& walk_;
        std::mutex mutex_;
        std::vector<std::shared_ptr<Job>> jobs_;
    };

    // One listed directory for the sink, or, with task set, the place of that task's output.
    // It holds only its own names: the walking thread, which reads the entries in pre-order,
    // puts its paths together from those of the directories above it.
    struct Entry {
        std::string dos_name;    // the whole DOS path at depth 0, the start directory
        std::string native_name; // empty at depth 0
        TaskPtr task;
        int64_t own_bytes = 0;
        int64_t files = 0;
        int failure = 0;
        uint16_t depth = 0; // levels below the start directory
        uint8_t attr = 0;
        bool may_be_refused = false;
        std::vector<OwnFigures> own;
    };

    // Paths put together level by level as the entries come, in pre-order.
    class Paths {
      public:
        void enter(const Entry& entry) {
            const size_t depth = entry.depth;
            if (depth == 0) {
                dos_ = entry.dos_name;
                relative_.clear();
            } else {
                dos_.resize(dos_ends_[depth - 1]);
                if (dos_.back() != '\\') {
                    dos_ += '\\';
                }
                dos_ += entry.dos_name;
                relative_.resize(relative_ends_[depth - 1]);
                if (depth > 1) {
                    relative_ += '/';
                }
                relative_ += entry.native_name;
            }
            dos_ends_.resize(depth + 1);
            relative_ends_.resize(depth + 1);
            dos_ends_[depth] = dos_.size();
            relative_ends_[depth] = relative_.size();
        }
        const std::string& dos() const { return dos_; }
        const std::string& relative() const { return relative_; }

      private:
        std::string dos_;
        std::string relative_;
        std::vector<size_t> dos_ends_;
        std::vector<size_t> relative_ends_;
    };

    // The names of a directory for its entry (see Entry).
    static void name_entry(Entry& entry, const RecordedSubdir& dir) {
        if (dir.relative_path.empty()) {
            entry.dos_name = dir.dos_path;
            return;
        }
        entry.depth = static_cast<uint16_t>(
            std::count(dir.relative_path.begin(), dir.relative_path.end(), '/') + 1);
        entry.dos_name.assign(dir.dos_path, dir.dos_path.rfind('\\') + 1);
        const size_t slash = dir.relative_path.rfind('/');
        entry.native_name.assign(dir.relative_path, slash == std::string::npos ? 0 : slash + 1);
    }

    struct Frame {
        RecordedSubdirs subdirs;
        size_t next = 0;
        size_t walking = 0; // the sibling whose subdirectories the next frame holds
        // Tasks that thieves made of the siblings before next, in listing order: their output
        // comes before that of next.
        std::vector<TaskPtr> taken;
    };

    // Where a directory comes in the walk's order: the places of its ancestors among their
    // siblings, from the start directory's down. One place comes before another exactly when
    // it is less.
    using Place = std::vector<uint32_t>;

    struct Task {
        Place above;                  // the place of the roots' parent
        uint32_t first = 0;           // the place of the first root among its siblings
        RecordedSubdirs roots;        // the siblings it walks, in listing order
        std::deque<Entry> out;        // published, not read yet; under out_mutex_
        bool done = false;            // under out_mutex_
        std::atomic<size_t> owner{0}; // the worker that walks it
        // The rest of a task that a worker too far ahead set aside: its stack, as it was.
        std::vector<Frame> rest;
    };

    struct Worker {
        explicit Worker(const ListingBase& base)
            : cursor(base.fd, base.descriptors_per_cursor, base.error) {}
        std::mutex mutex; // guards stack and task, which thieves take from
        std::vector<Frame> stack;
        Task* task = nullptr; // the task the stack belongs to
        DirCursor cursor;
    };

    // Entries published but not read by the walking thread yet: past max_ahead_entries_ (the
    // caller's `ahead`), or past far_ahead_bytes of them, a worker takes only the work that
    // comes first in the walk's order, and at set_aside_factor times as many, one whose output
    // is not being read sets the rest of its task aside, so that memory stays bounded however
    // far it could run ahead, and turns to work that is read sooner. The bytes bound what
    // unusual entries hold (long names, many file candidates), and by default what ordinary
    // ones hold too.
    //
    // 16 MiB: about 125,000 ordinary entries, or 84,000 with the database's figures (about 130
    // and 200 bytes an entry), under the default `ahead` (default_walk_ahead) of 147,456. The
    // room to run ahead is what absorbs the stalls of the output being read, listed by one
    // worker or set aside: on 1,000,000 small directories a third of this room (and 24 MiB)
    // left the workers idle half the time, the walking thread waiting for the one being read,
    // and the walk took 1.2 to 1.4 times as long; a scan of 1,000,000 directories peaks at
    // about 55 MB without the database, 65 to 75 MB with it.
    static constexpr int64_t far_ahead_bytes = int64_t{16} << 20;
    // Twice as far: room for the workers that keep to the first work to list it without
    // setting it aside, while the memory stays within a small multiple of the bound.
    static constexpr int64_t set_aside_factor = 2;
    // Entries a worker gathers before it publishes them: one lock of out_mutex_ and one
    // wake-up of the walking thread for 64 entries instead of each; a walking thread that
    // waits for this very output gets each entry at once instead.
    static constexpr size_t publish_every = 64;

    void publish(Task& task, std::vector<Entry>& batch, bool done) {
        // Counted once per batch, before the walking thread can read it: every worker and the
        // walking thread share these.
        int64_t bytes = 0;
        for (const Entry& entry : batch) {
            bytes += weight(entry);
        }
        ahead_.fetch_add(bytes, std::memory_order_relaxed);
        ahead_entries_.fetch_add(static_cast<int64_t>(batch.size()), std::memory_order_relaxed);
        {
            std::lock_guard lock(out_mutex_);
            for (Entry& entry : batch) {
                task.out.push_back(std::move(entry));
            }
            task.done = done;
        }
        batch.clear();
        readable_.notify_one();
    }

    // About the bytes an entry holds.
    static int64_t weight(const Entry& entry) {
        size_t bytes = sizeof(Entry);
        if (entry.dos_name.size() >= sizeof(std::string)) {
            bytes += entry.dos_name.capacity();
        }
        if (entry.native_name.size() >= sizeof(std::string)) {
            bytes += entry.native_name.capacity();
        }
        for (const OwnFigures& own : entry.own) {
            bytes += sizeof(OwnFigures) + own.extra_bytes();
        }
        return static_cast<int64_t>(bytes);
    }

    bool far_ahead() const {
        return ahead_entries_.load(std::memory_order_relaxed) >= max_ahead_entries_ ||
               ahead_.load(std::memory_order_relaxed) >= far_ahead_bytes;
    }

    // Sets the rest of the task aside when this worker is too far ahead of the walking thread
    // and its output is not the one being read: the task's output ends with the place of the
    // rest, which whoever is free takes up once the walking thread comes to it (or earlier,
    // when it has caught up). True when it did.
    bool set_aside(Worker& worker, Task& task, std::vector<Entry>& batch) {
        if ((ahead_entries_.load(std::memory_order_relaxed) <
                 set_aside_factor * max_ahead_entries_ &&
             ahead_.load(std::memory_order_relaxed) < set_aside_factor * far_ahead_bytes) ||
            frontier_.load(std::memory_order_relaxed) == &task) {
            return false;
        }
        auto rest = std::make_shared<Task>();
        rest->above = task.above;
        rest->first = task.first;
        {
            std::lock_guard lock(worker.mutex);
            rest->rest = std::move(worker.stack);
            worker.stack.clear();
            worker.task = nullptr;
        }
        batch.emplace_back().task = rest;
        {
            std::lock_guard lock(idle_mutex_);
            set_aside_.push_back(rest);
        }
        publish(task, batch, true);
        return true;
    }

    // A task set aside that the walking thread reads, or any when it has caught up; nullptr
    // when there is none to take up.
    TaskPtr take_up_set_aside() {
        std::lock_guard lock(idle_mutex_);
        Task* read = frontier_.load();
        for (auto it = set_aside_.begin(); it != set_aside_.end(); ++it) {
            if (it->get() == read || !far_ahead()) {
                TaskPtr task = std::move(*it);
                set_aside_.erase(it);
                return task;
            }
        }
        return nullptr;
    }

    void run_task(Worker& worker, size_t index, Task& task) {
        task.owner.store(index, std::memory_order_relaxed);
        if (frontier_.load(std::memory_order_relaxed) == &task) {
            frontier_owner_.store(index, std::memory_order_relaxed);
        }
        {
            std::lock_guard lock(worker.mutex);
            worker.task = &task;
            if (!task.rest.empty()) {
                worker.stack = std::move(task.rest);
                task.rest.clear();
            } else {
                worker.stack.emplace_back().subdirs = std::move(task.roots);
            }
        }
        std::vector<Entry> batch;
        while (!stopping_.load(std::memory_order_relaxed)) {
            std::unique_lock lock(worker.mutex);
            if (worker.stack.empty()) {
                break;
            }
            Frame& frame = worker.stack.back();
            if (!frame.taken.empty()) {
                std::vector<TaskPtr> taken = std::move(frame.taken);
                frame.taken.clear();
                lock.unlock();
                for (TaskPtr& later : taken) {
                    batch.emplace_back().task = std::move(later);
                }
                continue;
            }
            if (frame.next == frame.subdirs.size()) {
                worker.stack.pop_back();
                continue;
            }
            Entry& entry = batch.emplace_back();
            frame.walking = frame.next;
            RecordedSubdir dir = frame.subdirs.make(frame.next++);
            lock.unlock();
            DirectorySummary found = list_recorded_subdir(dir, worker.cursor, base_, &helpers_);
            name_entry(entry, dir);
            entry.attr = dir.self.attr;
            entry.own_bytes = found.own_bytes;
            entry.files = found.files;
            entry.failure = found.failure;
            entry.may_be_refused = found.may_be_refused;
            entry.own = std::move(found.own);
            if (!found.subdirs.empty()) {
                lock.lock();
                worker.stack.emplace_back().subdirs = std::move(found.subdirs);
                lock.unlock();
                if (idle_count_.load(std::memory_order_relaxed) > 0) {
                    idle_.notify_one();
                }
            }
            // The walking thread waiting for this very output gets it at once.
            if (batch.size() >= publish_every ||
                (reader_waits_.load(std::memory_order_relaxed) &&
                 frontier_.load(std::memory_order_relaxed) == &task)) {
                if (set_aside(worker, task, batch)) {
                    return;
                }
                publish(task, batch, false);
            }
        }
        std::lock_guard lock(worker.mutex);
        worker.stack.clear();
        worker.task = nullptr;
        publish(task, batch, true);
    }

    // Takes the next untouched siblings of another worker's stack: at its deepest level half of
    // them and at most steal_most, above it one. Far ahead of the walking thread, the deepest
    // untouched siblings of the worker whose output the walking thread reads, which come next
    // in the walk's order, or else the siblings that come first of whichever worker; otherwise
    // that worker comes first, and of its stack the deepest level, whose output is read
    // soonest; of the others, the shallowest level, which holds the most work. nullptr when
    // nobody has any.
    //
    // At most 256 siblings at a time: half of a wide directory's subdirectories would be a
    // task too long to be read soon, which the walking thread then waits behind; 256 keep what
    // a thief lists near the front, and a thief comes back for more.
    static constexpr size_t steal_most = 256;
    TaskPtr steal(size_t thief) {
        // Only the walking thread may look into the task it reads (it holds it; the task goes
        // when it is read to the end): the others go by the owner it noted.
        const size_t first = frontier_owner_.load(std::memory_order_relaxed) % workers_.size();
        if (far_ahead()) {
            if (first != thief) {
                Worker& victim = *workers_[first];
                std::lock_guard lock(victim.mutex);
                const size_t at = untouched_level(victim);
                if (victim.task != nullptr && at < victim.stack.size()) {
                    return take(victim, at);
                }
            }
            return steal_first(thief);
        }
        for (size_t k = 0; k < workers_.size(); ++k) {
            const size_t victim_index = (first + k) % workers_.size();
            if (victim_index == thief) {
                continue;
            }
            Worker& victim = *workers_[victim_index];
            std::lock_guard lock(victim.mutex);
            const size_t levels = victim.stack.size();
            for (size_t level = 0; level < levels; ++level) {
                const size_t at = k == 0 ? levels - 1 - level : level;
                if (victim.stack[at].next < victim.stack[at].subdirs.size()) {
                    return take(victim, at);
                }
            }
        }
        return nullptr;
    }

    // The deepest level of a worker's stack with untouched siblings, levels when there is none.
    static size_t untouched_level(const Worker& worker) {
        for (size_t at = worker.stack.size(); at-- > 0;) {
            if (worker.stack[at].next < worker.stack[at].subdirs.size()) {
                return at;
            }
        }
        return worker.stack.size();
    }

    // The place of the next untouched sibling at a level of a worker's stack.
    static Place place_at(const Worker& worker, size_t at, uint32_t sibling) {
        Place place = worker.task->above;
        for (size_t level = 0; level <= at; ++level) {
            const size_t index = level == at ? sibling : worker.stack[level].walking;
            place.push_back(static_cast<uint32_t>(level == 0 ? worker.task->first + index : index));
        }
        return place;
    }

    // Takes the untouched siblings that come first in the walk's order. The search passes over
    // a worker whose stack is locked at the moment, and waits for the locks only when that
    // left it nothing: with every idle worker searching, waiting for each lock in turn cost
    // more than the search found.
    //
    // Three searches at most: one that passes over locked stacks, then two that wait for
    // them, as the owners hold their locks much of the time on a tree of small directories;
    // a victim that moved on between the search and the take is given one more chance, and
    // then the thief goes idle and looks again later.
    static constexpr int steal_first_searches = 3;
    TaskPtr steal_first(size_t thief) {
        for (int attempt = 0; attempt < steal_first_searches; ++attempt) {
            const bool wait_for_locks = attempt > 0;
            size_t best = workers_.size();
            Place best_place;
            bool passed_over = false;
            for (size_t i = 0; i < workers_.size(); ++i) {
                if (i == thief) {
                    continue;
                }
                Worker& victim = *workers_[i];
                std::unique_lock lock(victim.mutex, std::defer_lock);
                if (wait_for_locks) {
                    lock.lock();
                } else if (!lock.try_lock()) {
                    passed_over = true;
                    continue;
                }
                const size_t at = untouched_level(victim);
                if (victim.task == nullptr || at == victim.stack.size()) {
                    continue;
                }
                Place place = place_at(victim, at, static_cast<uint32_t>(victim.stack[at].next));
                if (best == workers_.size() || place < best_place) {
                    best = i;
                    best_place = std::move(place);
                }
            }
            if (best == workers_.size()) {
                if (passed_over) {
                    continue; // the stacks passed over may hold some
                }
                return nullptr;
            }
            // Taken only if it is still what was found first; the victim may have moved on.
            Worker& victim = *workers_[best];
            std::lock_guard lock(victim.mutex);
            const size_t at = untouched_level(victim);
            if (victim.task != nullptr && at < victim.stack.size() &&
                place_at(victim, at, static_cast<uint32_t>(victim.stack[at].next)) == best_place) {
                return take(victim, at);
            }
        }
        return nullptr;
    }

    // Makes a task of the next untouched siblings at a level of the victim's stack, whose lock
    // the caller holds: at the deepest level half of them and at most steal_most, above it one,
    // as there each sibling is a subtree of its own, perhaps large.
    static TaskPtr take(Worker& victim, size_t at) {
        Frame& frame = victim.stack[at];
        const size_t left = frame.subdirs.size() - frame.next;
        const size_t count =
            at + 1 == victim.stack.size() ? std::min((left + 1) / 2, steal_most) : 1;
        auto task = std::make_shared<Task>();
        if (victim.task != nullptr) {
            Place place = place_at(victim, at, static_cast<uint32_t>(frame.next));
            task->first = place.back();
            place.pop_back();
            task->above = std::move(place);
        }
        task->roots.given.reserve(count);
        for (size_t i = frame.next; i < frame.next + count; ++i) {
            task->roots.given.push_back(frame.subdirs.make(i));
        }
        frame.next += count;
        frame.taken.push_back(task);
        return task;
    }

    // An idle worker waits 100 µs before it looks for work again, twice as long each time it
    // found none, up to 6.4 ms: a wake-up comes at once when there is something to take, so
    // the looks are only for what no wake-up announces (a set-aside task the walking thread
    // reached, a wide directory's examination), and a long chain walked by one worker does not
    // keep the others waking the machine.
    static constexpr std::chrono::microseconds first_idle_wait{100};
    static constexpr int idle_doublings = 6;

    void work(size_t index, const TaskPtr& first) {
        Worker& worker = *workers_[index];
        if (first != nullptr) {
            run_task(worker, index, *first);
        }
        int idle_rounds = 0;
        while (!stopping_.load()) {
            if (helpers_.help()) {
                idle_rounds = 0;
                continue;
            }
            if (TaskPtr task = take_up_set_aside()) {
                run_task(worker, index, *task);
                idle_rounds = 0;
                continue;
            }
            if (TaskPtr task = steal(index)) {
                run_task(worker, index, *task);
                idle_rounds = 0;
                continue;
            }
            // Nothing to do: wait for a wake-up, looking again now and then, less often the
            // longer nothing comes (a long chain is walked by one worker alone).
            std::unique_lock lock(idle_mutex_);
            ++idle_count_;
            idle_.wait_for(lock, first_idle_wait * (1 << std::min(idle_rounds++, idle_doublings)));
            --idle_count_;
        }
    }

    // How often the waiting walking thread calls the sink's waiting(): the scan pumps the
    // window messages at most every 10 ms (scan_pump.h), so this keeps the program answering.
    static constexpr std::chrono::milliseconds sink_waiting_every{10};

    // Reads the next entry of a task's output into `into`; false when the task has no more.
    bool next_entry(Task& task, std::deque<Entry>& reading, Entry& into) {
        if (reading.empty()) {
            std::unique_lock lock(out_mutex_);
            while (task.out.empty() && !task.done) {
                reader_waits_.store(true, std::memory_order_relaxed);
                const bool woken = readable_.wait_for(
                    lock, sink_waiting_every, [&] { return !task.out.empty() || task.done; });
                reader_waits_.store(false, std::memory_order_relaxed);
                if (!woken) {
                    lock.unlock();
                    sink_.waiting();
                    if (sink_.stopped()) {
                        return false;
                    }
                    lock.lock();
                }
            }
            if (task.out.empty()) {
                return false;
            }
            reading.swap(task.out);
            lock.unlock();
            int64_t bytes = 0;
            for (const Entry& entry : reading) {
                bytes += weight(entry);
            }
            ahead_.fetch_sub(bytes, std::memory_order_relaxed);
            ahead_entries_.fetch_sub(static_cast<int64_t>(reading.size()),
                                     std::memory_order_relaxed);
        }
        into = std::move(reading.front());
        reading.pop_front();
        return true;
    }

    void read_task(Task* task) {
        frontier_.store(task);
        frontier_owner_.store(task->owner.load(std::memory_order_relaxed),
                              std::memory_order_relaxed);
        // An idle worker looks again: the task may have been set aside, and the worker now
        // read is the one to help.
        if (idle_count_.load(std::memory_order_relaxed) > 0) {
            idle_.notify_one();
        }
    }

    // The failure code of a listing that ends the walk, 0 when there is none.
    int walk_in_order(const TaskPtr& root) {
        struct Reading {
            TaskPtr task;
            std::deque<Entry> entries;
        };
        // A deque: growing it moves no reading, whose entries cannot be copied.
        std::deque<Reading> stack;
        stack.push_back(Reading{root, {}});
        Entry entry;
        Paths paths;
        while (!stack.empty() && !sink_.stopped()) {
            Reading& top = stack.back();
            if (!next_entry(*top.task, top.entries, entry)) {
                stack.pop_back();
                if (!stack.empty()) {
                    read_task(stack.back().task.get());
                }
                continue;
            }
            if (entry.task != nullptr) {
                read_task(entry.task.get());
                stack.push_back(Reading{std::move(entry.task), {}});
                continue;
            }
            if (entry.failure != 0) {
                return entry.failure;
            }
            paths.enter(entry);
            sink_.directory(WalkedDirectory{
                paths.dos(), entry.attr, entry.own_bytes, entry.files, &paths.relative(),
                base_.recording != nullptr ? &entry.own : nullptr, entry.may_be_refused});
        }
        return 0;
    }

    WalkSink& sink_;
    ListingBase base_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::atomic<bool> stopping_{false};
    std::atomic<Task*> frontier_{nullptr};  // the task whose output the walking thread reads
    std::atomic<size_t> frontier_owner_{0}; // the worker that walks it, as last noted
    std::mutex out_mutex_;                  // guards every task's out and done
    std::condition_variable readable_;      // a task's output grew or ended
    std::atomic<int64_t> ahead_{0};
    std::atomic<int64_t> ahead_entries_{0};
    const int64_t max_ahead_entries_;
    std::atomic<bool> reader_waits_{false}; // the walking thread waits for the frontier
    std::mutex idle_mutex_;                 // guards set_aside_
    std::vector<TaskPtr> set_aside_;
    std::condition_variable idle_;
    std::atomic<int> idle_count_{0};
    Helpers helpers_{*this};
};

} // namespace

int walk_thread_count(int walk_threads) {
    if (walk_threads >= 0) {
        return walk_threads;
    }
    // One per processor that the process may run on, which taskset or a container may limit.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int processors = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        processors = CPU_COUNT(&allowed);
    }
    if (processors <= 0) {
        processors = static_cast<int>(std::thread::hardware_concurrency());
    }
    return std::clamp(processors, 1, max_walk_threads);
}

namespace {

// Walks from base, whose start directory is start, closes base when close_base, and then ends
// the program on a listing's failure as walk_directories says.
void walk_from_base(const RecordedSubdir& start, const ListingBase& base, WalkSink& sink,
                    int threads, int64_t ahead, bool close_base) {
    int failure = 0;
    // One listing thread beside the calling one would only hand it every directory: the
    // calling thread lists them itself.
    if (threads <= 1) {
        walk_on_this_thread(start, base, sink, failure);
    } else {
        failure = ParallelWalk(sink, threads, base, ahead).run(start);
    }
    if (close_base) {
        close_listing_base(base);
    }
    // Reported once the walk's descriptors are closed, so that the report has room, even when
    // they ran out.
    if (failure != 0) {
        run_time_error(failure);
    }
}

} // namespace

void walk_directories(const std::string& start_dos_dir, const std::string& start_native_dir,
                      uint8_t start_attr, WalkSink& sink, int threads, RecordingFilter* recording,
                      int64_t ahead, std::shared_ptr<const PathExclusion> exclusion) {
    threads = threads_within_file_limit(threads);
    RecordedSubdir start{start_dos_dir, "", ListedDir{}};
    start.self.attr = start_attr;
    const ListingBase base =
        open_listing_base(start_native_dir, threads, recording, start.self, std::move(exclusion));
    walk_from_base(start, base, sink, threads, ahead, true);
}

void walk_directories_at(const std::string& start_dos_dir, int start_fd, uint8_t start_attr,
                         WalkSink& sink, int threads, RecordingFilter* recording, int64_t ahead,
                         std::shared_ptr<const PathExclusion> exclusion) {
    threads = threads_within_file_limit(threads);
    RecordedSubdir start{start_dos_dir, "", ListedDir{}};
    start.self.attr = start_attr;
    const ListingBase base = listing_base_at(start_fd, start_fd < 0 ? EBADF : 0, threads, recording,
                                             start.self, std::move(exclusion));
    walk_from_base(start, base, sink, threads, ahead, false);
}
