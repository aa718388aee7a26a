/*
 * Walks a folder tree with a pool of threads and gives out its kept files one at a time in walk
 * order. A queue of tasks, sorted by place in the tree, is guarded by m_lock; a cursor that goes
 * depth first through the listed folders is guarded by m_cursorLock. Listing a folder makes the
 * tasks for its children, working on files marks them done, and after each task the thread tries
 * to move the cursor over what has settled. The cursor's holder may take m_lock to end the walk,
 * so the two locks must never be taken the other way round.
 */
#include "ParallelDirectoryWalker.h"

#include <Platform/Foundation/Dispatch.h>

#include <QFile>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <queue>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Entry = ParallelDirectoryWalker::Entry;
using Scope = ParallelDirectoryWalker::Scope;
using Ending = ParallelDirectoryWalker::Ending;

struct Node;

// One kept entry of a listed folder.
struct Child {
    // Null for a file; advance() tells folders from files by this alone.
    std::unique_ptr<Node> folder;         // a folder the walk enters
    ParallelDirectoryWalker::File file;   // a kept file otherwise
    std::atomic<bool> done{false};        // its work is done
};

struct Node {
    // The indices of the kept entries from the root down to this folder: walk
    // order is the order of these paths.
    std::vector<std::uint32_t> position;
    QString path;
    QByteArray nativePath;
    bool isRoot = false;
    Scope scope;
    // Set before `listed`, read after it.
    std::unique_ptr<Child[]> children;
    // Counts kept entries only. The array has a slot for each entry read, so it may be longer.
    std::uint32_t childCount = 0;
    std::atomic<bool> listed{false};
};

// Listing a folder (end 0), or working on its kept files first..end-1.
struct Task {
    Node* node = nullptr;
    std::uint32_t first = 0;
    // A file run ends past its first index, so its end is at least 1 and 0 is free to mark a
    // listing.
    std::uint32_t end = 0;

    bool isListing() const { return end == 0; }
    // A listing's key is its folder's position; a file run adds the index of its first file. For
    // the folder at {2}, the listing has key {2} and the run from file 8 has {2, 8}. The root's
    // listing has the empty key and sorts before everything.
    std::size_t keyLength() const { return node->position.size() + (isListing() ? 0 : 1); }
    std::uint32_t key(std::size_t i) const { return i < node->position.size() ? node->position[i] : first; }
};

// A folder comes before what it holds, so a shorter key that begins a longer one comes first.
bool earlier(const Task& a, const Task& b)
{
    const std::size_t shared = std::min(a.keyLength(), b.keyLength());
    for (std::size_t i = 0; i < shared; ++i) {
        if (a.key(i) != b.key(i))
            return a.key(i) < b.key(i);
    }
    return a.keyLength() < b.keyLength();
}

struct Later {
    // A priority_queue keeps its greatest element on top, so the order is reversed to bring up the
    // earliest task.
    bool operator()(const Task& a, const Task& b) const { return earlier(b, a); }
};

class Walk {
public:
    Walk(DirectoryWalker::Options options, const ParallelDirectoryWalker::Visitor& visitor)
        : m_options(options), m_visitor(visitor)
    {
    }

    Ending run(const QString& rootPath, Scope rootScope, std::size_t threads)
    {
        const QByteArray nativeRoot = QFile::encodeName(rootPath);
        // Opened only to tell an unreadable root, or one that is no folder, from an empty one.
        const int probe = open(nativeRoot.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (probe < 0)
            return Ending::rootUnreadable;
        close(probe);
        m_root.path = DirectoryWalker::walkPath(rootPath);
        m_root.nativePath = nativeRoot;
        m_root.isRoot = true;
        m_root.scope = std::move(rootScope);
        m_cursor.push_back(Frame{&m_root, 0});
        m_queue.push(Task{&m_root, 0, 0});
        // Each call loops until no work is left, so the walk completes even if the calls run one
        // after another.
        Platform::Dispatch::concurrentPerform(std::max<std::size_t>(1, threads), [this](std::size_t thread) {
            work(thread);
        });
        {
            const std::lock_guard guard(m_cursorLock);
            // Hands on whatever settled but was not yet passed over when the threads returned.
            advance();
        }
        if (m_ending != Ending::finished)
            return m_ending;
        return m_cursor.empty() ? Ending::finished : Ending::stopped;
    }

private:
    // Files of one folder handed out together: waking a thread costs more than
    // searching a small file, and fewer tasks mean fewer turns at the queue.
    static constexpr std::uint32_t kFilesPerTask = 8;

    struct Frame {
        Node* node;
        std::uint32_t index;
    };

    void work(std::size_t thread)
    {
        std::vector<Task> made;
        while (const std::optional<Task> task = take()) {
            made.clear();
            // Cancelling drops this task, but files already done at the front of the order can
            // still reach `inOrder`.
            if (m_visitor.isCancelled && m_visitor.isCancelled())
                end(Ending::cancelled);
            else if (task->isListing())
                list(*task->node, made);
            else
                workOn(*task, thread);
            finish(made);
            advanceSoon();
        }
    }

    std::optional<Task> take()
    {
        std::unique_lock guard(m_lock);
        // An empty queue alone is not the end, since a running listing may still add tasks. Only
        // with nothing running can no more come.
        m_wake.wait(guard, [this] { return m_ended || !m_queue.empty() || m_running == 0; });
        if (m_ended || m_queue.empty())
            return std::nullopt;
        const Task task = m_queue.top();
        m_queue.pop();
        ++m_running;
        return task;
    }

    void finish(const std::vector<Task>& made)
    {
        const std::lock_guard guard(m_lock);
        // New tasks go in before m_running drops, under one lock; otherwise a waiting thread could
        // see an empty queue with nothing running and leave early.
        for (const Task& task : made)
            m_queue.push(task);
        --m_running;
        // One waiting thread for each new task: waking them all for a folder's
        // few tasks only has them queue for the lock.
        if (m_running == 0 && m_queue.empty())
            m_wake.notify_all();
        else
            for (std::size_t i = 0; i < made.size(); ++i)
                m_wake.notify_one();
    }

    void end(Ending ending)
    {
        const std::lock_guard guard(m_lock);
        // The first ending wins: a stop that follows a cancellation leaves the result as
        // cancelled.
        if (m_ended)
            return;
        m_ended = true;
        m_ending = ending;
        m_wake.notify_all();
    }

    void list(Node& node, std::vector<Task>& made)
    {
        std::vector<Entry> entries;
        std::vector<QByteArray> nativePaths;
        DirectoryWalker::list(node.path, node.nativePath, m_options, node.isRoot, entries, nativePaths);
        auto children = std::make_unique<Child[]>(entries.size());
        std::uint32_t kept = 0;
        std::uint32_t filesFrom = 0;
        const auto closeFileRun = [&] {
            // Twenty files in a row become the runs 0..7, 8..15 and 16..19.
            for (std::uint32_t first = filesFrom; first < kept; first += kFilesPerTask)
                made.push_back(Task{&node, first, std::min(kept, first + kFilesPerTask)});
        };
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Entry& entry = entries[i];
            if (entry.isDirectory) {
                Scope scope = node.scope;
                if (!m_visitor.enterFolder(entry, scope))
                    continue;
                // A run must not span a folder: workOn() treats every index in it as a file, and
                // the folder is about to take the next index.
                closeFileRun();
                auto folder = std::make_unique<Node>();
                folder->position.reserve(node.position.size() + 1);
                folder->position = node.position;
                folder->position.push_back(kept);
                folder->path = std::move(entry.path);
                folder->nativePath = std::move(nativePaths[i]);
                folder->scope = std::move(scope);
                made.push_back(Task{folder.get(), 0, 0});
                children[kept++].folder = std::move(folder);
                filesFrom = kept;
            } else if (m_visitor.keepFile(entry, node.scope)) {
                children[kept++].file.entry = std::move(entry);
            }
        }
        closeFileRun();
        node.children = std::move(children);
        node.childCount = kept;
        // Publishes children and childCount to advance(). This must stay the last use of the node
        // here, as the cursor may pass an empty folder at once and free its children.
        node.listed.store(true, std::memory_order_release);
    }

    void workOn(const Task& task, std::size_t thread)
    {
        for (std::uint32_t i = task.first; i < task.end; ++i) {
            Child& child = task.node->children[i];
            m_visitor.work(child.file, thread);
            // Hands the result to the thread that reads this flag in advance(). The child must not
            // be touched afterwards, because its folder may then be freed.
            child.done.store(true, std::memory_order_release);
        }
    }

    // Hands on what has settled at the front of the walk order. Whoever finds
    // the cursor taken leaves a note, and its holder goes round once more.
    void advanceSoon()
    {
        m_advanceWanted.store(true, std::memory_order_release);
        while (m_advanceWanted.load(std::memory_order_acquire)) {
            std::unique_lock guard(m_cursorLock, std::try_to_lock);
            if (!guard.owns_lock())
                return;
            // Cleared before advancing, so that a note left during advance() survives and brings
            // another round.
            m_advanceWanted.store(false, std::memory_order_release);
            advance();
        }
    }

    // Under m_cursorLock.
    void advance()
    {
        bool handedOn = false;
        while (!m_cursor.empty() && !m_stoppedInOrder) {
            Frame& frame = m_cursor.back();
            Node* node = frame.node;
            if (!node->listed.load(std::memory_order_acquire))
                break;
            if (frame.index == node->childCount) {
                // This ends the life of `frame`, which is why the node was copied out of it first.
                m_cursor.pop_back();
                // Everything below is settled: its names and open folders go now.
                node->children.reset();
                continue;
            }
            Child& child = node->children[frame.index];
            if (child.folder) {
                // Must come before the push, which may move the frames and leave `frame` dangling.
                ++frame.index;
                m_cursor.push_back(Frame{child.folder.get(), 0});
                continue;
            }
            if (!child.done.load(std::memory_order_acquire))
                break;
            ++frame.index;
            handedOn = true;
            if (!m_visitor.inOrder(child.file)) {
                // Other threads may still call advance() while they finish; this flag keeps
                // `inOrder` from being called again after it returned false.
                m_stoppedInOrder = true;
                end(Ending::stopped);
            }
            // Frees the entry and its result now rather than when the whole folder is passed.
            child.file = {};
        }
        if (handedOn && m_visitor.settledRun)
            m_visitor.settledRun();
    }

    const DirectoryWalker::Options m_options;
    const ParallelDirectoryWalker::Visitor& m_visitor;
    Node m_root;

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::priority_queue<Task, std::vector<Task>, Later> m_queue;
    std::size_t m_running = 0;
    bool m_ended = false;
    Ending m_ending = Ending::finished;

    std::mutex m_cursorLock;
    std::atomic<bool> m_advanceWanted{false};
    std::vector<Frame> m_cursor;
    bool m_stoppedInOrder = false;
};

} // namespace

ParallelDirectoryWalker::Ending ParallelDirectoryWalker::walk(const QString& rootPath, DirectoryWalker::Options options,
                                                              Scope rootScope, const Visitor& visitor,
                                                              std::size_t threads)
{
    Walk walk(options, visitor);
    return walk.run(rootPath, std::move(rootScope), threads);
}
