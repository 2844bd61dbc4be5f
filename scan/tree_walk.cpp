#include "scan/tree_walk.h"

#include "scan/dir_totals.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace {

DirectorySummary summarize(const RecordedSubdir& dir) {
    // A mount point is listed in its parent, with nothing below it.
    return dir.mount_point ? DirectorySummary{}
                           : summarize_directory(dir.dos_path, dir.native_path);
}

void walk_on_this_thread(const RecordedSubdir& start, WalkSink& sink) {
    struct Frame {
        std::vector<RecordedSubdir> subdirs;
        size_t next = 0;
    };
    DirectorySummary top = summarize(start);
    sink.directory({start.dos_path, start.attr, top.own_bytes, top.files});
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
        DirectorySummary found = summarize(dir);
        sink.directory({dir.dos_path, dir.attr, found.own_bytes, found.files});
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
    ParallelWalk(WalkSink& sink, int threads) : sink_(sink), thread_count_(threads) {}

    void run(const RecordedSubdir& start) {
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
        walk_in_order(root);
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_ready_.notify_all();
        workers.clear();
        sink_.finished();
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

    void list(Node& node) {
        node.summary = summarize(node.dir);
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
            list(*node);
        }
    }

    // Makes sure the node is listed: lists it here when nobody has started it, otherwise waits
    // for the worker, letting the sink pump messages meanwhile.
    void wait_until_listed(Node& node) {
        std::unique_lock lock(mutex_);
        if (node.state == State::queued) {
            node.state = State::listing;
            lock.unlock();
            list(node);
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

    void walk_in_order(const NodePtr& root) {
        struct Frame {
            NodePtr node;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        auto visit = [&](NodePtr node) {
            wait_until_listed(*node);
            const DirectorySummary& found = node->summary;
            sink_.directory({node->dir.dos_path, node->dir.attr, found.own_bytes, found.files});
            stack.push_back(Frame{std::move(node)});
        };
        visit(root);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.node->children.size()) {
                stack.pop_back();
                continue;
            }
            // Taken out of the parent, so that a finished subtree is freed at once.
            NodePtr child = std::move(frame.node->children[frame.next++]);
            visit(std::move(child));
        }
    }

    WalkSink& sink_;
    int thread_count_;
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
                      uint8_t start_attr, WalkSink& sink, int threads) {
    const RecordedSubdir start{start_dos_dir, start_native_dir, start_attr, false};
    if (threads <= 0) {
        walk_on_this_thread(start, sink);
        return;
    }
    ParallelWalk(sink, threads).run(start);
}
