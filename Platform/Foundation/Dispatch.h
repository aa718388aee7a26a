#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace Platform::Dispatch {

class DelayedWorkItems;

// A unit of deferred work that can be cancelled before it runs. Cancelling a
// running item only sets the flag; the block may poll isCancelled(). Cancelled
// on the main thread, an item waiting for its delay (mainAsyncAfter) also stops
// its timer, so that it never wakes the event loop.
class WorkItem {
public:
    explicit WorkItem(std::function<void()> block) : m_block(std::move(block)) {}
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // Runs the block unless cancelled.
    void perform();

private:
    friend class DelayedWorkItems;
    std::function<void()> m_block;
    std::atomic<bool> m_cancelled{false};
    int m_timerId = 0;  // the delay's timer while it runs; main thread only
};
using WorkItemPtr = std::shared_ptr<WorkItem>;

inline WorkItemPtr makeWorkItem(std::function<void()> block)
{
    return std::make_shared<WorkItem>(std::move(block));
}

// Main queue: blocks run on the thread of the Qt application object, in order,
// always later (never inside the call), from whichever thread they are posted.
// Without an application object they are dropped with a warning.
void mainAsync(std::function<void()> block);
void mainAsync(const WorkItemPtr& item);
// Runs after at least `seconds` (a precise timer; negative or NaN means 0). Posted
// from another thread, the delay still counts from the call. An item posted
// again while it waits keeps only the later post's deadline.
void mainAsyncAfter(double seconds, std::function<void()> block);
void mainAsyncAfter(double seconds, const WorkItemPtr& item);
// How many work items wait for their delay on the main thread's timers.
qsizetype delayedWorkItemCount();
bool isMainThread();

// The global pool (concurrent).
void globalAsync(std::function<void()> block);
void globalAsync(const WorkItemPtr& item);
// Runs body(0..iterations-1) on the pool and the calling thread; returns when all ended.
// Only pool threads that are free at the call help, so it never waits on busy ones
// (safe to call from a pool thread).
void concurrentPerform(size_t iterations, const std::function<void(size_t)>& body);

// A serial queue: blocks run one at a time, in order, on the queue's own worker
// thread (named after the label, started with the first block), so a queue never
// waits behind unrelated work on the global pool.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue(); // waits for the running block; pending blocks are dropped
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    QString label() const;
    void async(std::function<void()> block);
    void async(const WorkItemPtr& item);
    // Runs the block on the queue and waits for it. Called from the queue itself it
    // runs the block inline (with a warning) instead of waiting forever. When the
    // queue is destroyed before the block's turn, the block does not run and the
    // wait ends.
    void sync(const std::function<void()>& block);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace Platform::Dispatch
