#include "scan/tree_walk.h"

#include "platform/dir_cursor.h"
#include "platform/run_time.h"
#include "scan/dir_totals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <queue>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The start directory, which every cursor of the walk reaches the others from.
struct WalkBase {
    int fd;
    int error;
    size_t descriptors_per_cursor;
    RecordingFilter* recording;
};

// Each cursor keeps a share of half the limit of open files, so that the walk, however deep
// and with however many threads, leaves the rest of the program room.
size_t descriptors_per_cursor(int threads) {
    rlimit limit{};
    const rlim_t files = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    const rlim_t share = files / 2 / static_cast<rlim_t>(threads + 1);
    return static_cast<size_t>(std::clamp<rlim_t>(share, 4, 64));
}

DirectorySummary summarize(const RecordedSubdir& dir, DirCursor& cursor, const WalkBase& base) {
    if (dir.mount_point) {
        // A mount point is listed in its parent, with nothing below it.
        DirectorySummary summary;
        if (base.recording != nullptr) {
            summary.own.emplace_back().flags = own_flags::mount_point;
        }
        return summary;
    }
    return summarize_directory(dir.dos_path, dir.relative_path, cursor, base.recording, dir.disk);
}

WalkedDirectory walked(const RecordedSubdir& dir, DirectorySummary& found, const WalkBase& base) {
    return {dir.dos_path, dir.attr,           found.own_bytes,
            found.files,  &dir.relative_path, base.recording != nullptr ? &found.own : nullptr};
}

// The failure code of a walk that must stop, 0 when it goes on.
void walk_on_this_thread(const RecordedSubdir& start, const WalkBase& base, WalkSink& sink,
                         int& failure) {
    struct Frame {
        std::vector<RecordedSubdir> subdirs;
        size_t next = 0;
    };
    DirCursor cursor(base.fd, base.descriptors_per_cursor, base.error);
    DirectorySummary top = summarize(start, cursor, base);
    if ((failure = top.failure) != 0) {
        return;
    }
    sink.directory(walked(start, top, base));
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
        const RecordedSubdir dir = std::move(frame.subdirs[frame.next++]);
        DirectorySummary found = summarize(dir, cursor, base);
        if ((failure = found.failure) != 0) {
            return;
        }
        sink.directory(walked(dir, found, base));
        if (!found.subdirs.empty()) {
            stack.push_back(Frame{std::move(found.subdirs)});
        }
    }
    sink.finished();
}

// The parallel walk: worker threads list directories ahead of the walking thread, earliest in
// pre-order first, and the walking thread hands them to the sink strictly in pre-order. It
// lists a directory itself when no worker has taken it yet, so it never waits on a queue.
class ParallelWalk {
  public:
    ParallelWalk(WalkSink& sink, int threads, const WalkBase& base)
        : sink_(sink), thread_count_(threads), base_(base) {}

    // The failure code of a listing that stopped the walk, 0 when it went through.
    int run(const RecordedSubdir& start) {
        auto root = std::make_shared<Node>();
        root->dir = start;
        {
            std::lock_guard lock(mutex_);
            queue_.push(root);
        }
        std::vector<std::jthread> workers;
        for (int i = 0; i < thread_count_; ++i) {
            workers.emplace_back([this] { work(); });
        }
        const int failure = walk_in_order(root);
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_ready_.notify_all();
        workers.clear();
        if (failure == 0) {
            sink_.finished();
        }
        return failure;
    }

  private:
    enum class State { queued, listing, listed };

    struct Node {
        RecordedSubdir dir;
        std::vector<uint32_t> order; // child indices from the start: the pre-order position
        State state = State::queued;
        DirectorySummary summary;
        std::vector<std::shared_ptr<Node>> children;
    };
    using NodePtr = std::shared_ptr<Node>;

    struct LaterInPreOrder {
        bool operator()(const NodePtr& a, const NodePtr& b) const { return a->order > b->order; }
    };

    // Listed directories that the walking thread has not reached yet; the workers pause at this
    // many, so that memory stays bounded however far they could run ahead.
    static constexpr size_t max_listed_ahead = 16384;

    void list(Node& node, DirCursor& cursor) {
        node.summary = summarize(node.dir, cursor, base_);
        std::vector<NodePtr> children;
        children.reserve(node.summary.subdirs.size());
        for (size_t i = 0; i < node.summary.subdirs.size(); ++i) {
            auto child = std::make_shared<Node>();
            child->dir = std::move(node.summary.subdirs[i]);
            child->order = node.order;
            child->order.push_back(static_cast<uint32_t>(i));
            children.push_back(std::move(child));
        }
        node.summary.subdirs.clear();
        {
            std::lock_guard lock(mutex_);
            for (const NodePtr& child : children) {
                queue_.push(child);
            }
            node.children = std::move(children);
            node.state = State::listed;
            ++listed_ahead_;
        }
        work_ready_.notify_all();
        listed_.notify_all();
    }

    void work() {
        DirCursor cursor(base_.fd, base_.descriptors_per_cursor, base_.error);
        while (true) {
            NodePtr node;
            {
                std::unique_lock lock(mutex_);
                work_ready_.wait(lock, [this] {
                    return stopping_ || (!queue_.empty() && listed_ahead_ < max_listed_ahead);
                });
                if (stopping_) {
                    return;
                }
                node = queue_.top();
                queue_.pop();
                if (node->state != State::queued) {
                    continue; // the walking thread listed it itself
                }
                node->state = State::listing;
            }
            list(*node, cursor);
        }
    }

    // Makes sure the node is listed: lists it here when nobody has started it, otherwise waits
    // for the worker, letting the sink pump messages meanwhile.
    void wait_until_listed(Node& node) {
        std::unique_lock lock(mutex_);
        if (node.state == State::queued) {
            node.state = State::listing;
            lock.unlock();
            list(node, cursor_);
            lock.lock();
        }
        while (node.state != State::listed) {
            if (!listed_.wait_for(lock, std::chrono::milliseconds(10),
                                  [&] { return node.state == State::listed; })) {
                lock.unlock();
                sink_.waiting();
                lock.lock();
            }
        }
        --listed_ahead_;
        if (listed_ahead_ + 1 == max_listed_ahead) {
            work_ready_.notify_all();
        }
    }

    // The failure code of a listing that ends the walk, 0 when there is none.
    int walk_in_order(const NodePtr& root) {
        struct Frame {
            NodePtr node;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        auto visit = [&](NodePtr node) {
            wait_until_listed(*node);
            DirectorySummary& found = node->summary;
            if (found.failure != 0) {
                return found.failure;
            }
            sink_.directory(walked(node->dir, found, base_));
            // What the database needed of the listing is taken; free it before the subtree.
            node->summary.own = {};
            stack.push_back(Frame{std::move(node)});
            return 0;
        };
        if (const int failure = visit(root); failure != 0) {
            return failure;
        }
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.node->children.size()) {
                stack.pop_back();
                continue;
            }
            // Taken out of the parent, so that a finished subtree is freed at once.
            NodePtr child = std::move(frame.node->children[frame.next++]);
            if (const int failure = visit(std::move(child)); failure != 0) {
                return failure;
            }
        }
        return 0;
    }

    WalkSink& sink_;
    int thread_count_;
    WalkBase base_;
    DirCursor cursor_{base_.fd, base_.descriptors_per_cursor, base_.error}; // the walking thread's
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable listed_;
    std::priority_queue<NodePtr, std::vector<NodePtr>, LaterInPreOrder> queue_;
    size_t listed_ahead_ = 0;
    bool stopping_ = false;
};

} // namespace

int walk_thread_count(int walk_threads) {
    if (walk_threads >= 0) {
        return walk_threads;
    }
    const unsigned processors = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(processors, 1u, 8u));
}

void walk_directories(const std::string& start_dos_dir, const std::string& start_native_dir,
                      uint8_t start_attr, WalkSink& sink, int threads, RecordingFilter* recording) {
    const RecordedSubdir start{start_dos_dir, "", start_attr, false};
    const int fd = open(start_native_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const WalkBase base{fd, fd < 0 ? errno : 0, descriptors_per_cursor(std::max(threads, 0)),
                        recording};
    int failure = 0;
    if (threads <= 0) {
        walk_on_this_thread(start, base, sink, failure);
    } else {
        failure = ParallelWalk(sink, threads, base).run(start);
    }
    if (fd >= 0) {
        close(fd);
    }
    // Reported once the walk's descriptors are closed, so that the report has room, even when
    // they ran out.
    if (failure != 0) {
        run_time_error(failure);
    }
}
