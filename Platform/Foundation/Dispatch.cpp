#include "Dispatch.h"
#include "ThreadHandover.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include <pthread.h>

namespace Platform::Dispatch {

namespace {

qint64 milliseconds(double seconds)
{
    if (!(seconds > 0))  // also NaN
        return 0;
    return qint64(std::min(std::ceil(seconds * 1000.0), 2147483647.0));
}

// Lives on the main thread; timers started from it fire there.
void startTimerOnMainThread(qint64 remainingMs, std::function<void()> block)
{
    QTimer::singleShot(std::chrono::milliseconds(remainingMs), Qt::PreciseTimer, QCoreApplication::instance(),
                       std::move(block));
}

// A block on its way to the main thread. Qt moves it into its queued call on
// the posting thread; the last move marks it complete, and the call takes it
// over before reading it.
class QueuedBlock {
public:
    explicit QueuedBlock(std::function<void()> block) : m_block(std::move(block)) {}
    QueuedBlock(QueuedBlock&& other) noexcept : m_block(std::move(other.m_block)) { ThreadHandover::handOver(this); }
    QueuedBlock(const QueuedBlock&) = delete;
    QueuedBlock& operator=(const QueuedBlock&) = delete;
    QueuedBlock& operator=(QueuedBlock&&) = delete;
    ~QueuedBlock() = default;

    void operator()()
    {
        ThreadHandover::takeOver(this);
        if (m_block)
            m_block();
    }

private:
    std::function<void()> m_block;
};

// A block for the shared pool, complete when constructed; the pool thread
// takes it over before running it.
class PoolTask final : public QRunnable {
public:
    explicit PoolTask(std::function<void()> block) : m_block(std::move(block)) { ThreadHandover::handOver(this); }

    void run() override
    {
        ThreadHandover::takeOver(this);
        m_block();
    }

private:
    std::function<void()> m_block;
};

} // namespace

// The main thread's timers of delayed work items, by timer id. One object
// holds them all, so that cancelling an item kills its timer: left to fire,
// the timers of items cancelled and posted again on every key woke the event
// loop a score of times per key.
class DelayedWorkItems final : public QObject {
public:
    // Main thread only; nothing without an application object.
    static DelayedWorkItems* instance()
    {
        static QPointer<DelayedWorkItems> shared;
        if (!shared && QCoreApplication::instance())
            shared = new DelayedWorkItems(QCoreApplication::instance());
        return shared;
    }

    ~DelayedWorkItems() override
    {
        for (auto& [id, item] : m_items)
            item->m_timerId = 0;
    }

    void start(qint64 milliseconds, const WorkItemPtr& item)
    {
        if (item->isCancelled())
            return;
        stop(*item);
        const int id = startTimer(std::chrono::milliseconds(milliseconds), Qt::PreciseTimer);
        if (id == 0)
            return;
        item->m_timerId = id;
        m_items.emplace(id, item);
    }

    void stop(WorkItem& item)
    {
        const int id = std::exchange(item.m_timerId, 0);
        if (id != 0 && m_items.erase(id))
            killTimer(id);
    }

    qsizetype count() const { return qsizetype(m_items.size()); }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        const int id = event->timerId();
        killTimer(id);
        auto entry = m_items.extract(id);
        if (entry.empty())
            return;
        const WorkItemPtr item = std::move(entry.mapped());
        item->m_timerId = 0;
        item->perform();
    }

private:
    using QObject::QObject;
    std::unordered_map<int, WorkItemPtr> m_items;
};

void WorkItem::cancel()
{
    m_cancelled.store(true);
    // Another thread cannot touch the main thread's timers: the timer fires
    // and finds the item cancelled.
    if (isMainThread() && m_timerId != 0)
        if (DelayedWorkItems* timers = DelayedWorkItems::instance())
            timers->stop(*this);
}

void WorkItem::perform()
{
    if (!isCancelled() && m_block)
        m_block();
}

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void mainAsync(std::function<void()> block)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("Dispatch::mainAsync without an application object; the block is dropped");
        return;
    }
    // Queued calls to one receiver run in the order they were posted.
    QMetaObject::invokeMethod(app, QueuedBlock(std::move(block)), Qt::QueuedConnection);
}

void mainAsync(const WorkItemPtr& item)
{
    mainAsync([item] { item->perform(); });
}

void mainAsyncAfter(double seconds, std::function<void()> block)
{
    const qint64 delay = milliseconds(seconds);
    if (isMainThread()) {
        startTimerOnMainThread(delay, std::move(block));
        return;
    }
    // Timers belong to the thread that starts them: hop to the main thread first,
    // and count the hop against the delay.
    const QDeadlineTimer deadline(delay, Qt::PreciseTimer);
    mainAsync([deadline, block = std::move(block)]() mutable {
        startTimerOnMainThread(std::max<qint64>(0, deadline.remainingTime()), std::move(block));
    });
}

void mainAsyncAfter(double seconds, const WorkItemPtr& item)
{
    const qint64 delay = milliseconds(seconds);
    if (delay == 0) {
        mainAsync(item);
        return;
    }
    if (isMainThread()) {
        if (DelayedWorkItems* timers = DelayedWorkItems::instance())
            timers->start(delay, item);
        return;
    }
    const QDeadlineTimer deadline(delay, Qt::PreciseTimer);
    mainAsync([deadline, item] {
        const qint64 remaining = std::max<qint64>(0, deadline.remainingTime());
        if (remaining == 0)
            item->perform();
        else if (DelayedWorkItems* timers = DelayedWorkItems::instance())
            timers->start(remaining, item);
    });
}

qsizetype delayedWorkItemCount()
{
    DelayedWorkItems* timers = isMainThread() ? DelayedWorkItems::instance() : nullptr;
    return timers ? timers->count() : 0;
}

void globalAsync(std::function<void()> block)
{
    if (!block)
        return;
    QThreadPool::globalInstance()->start(new PoolTask(std::move(block)));
}

void globalAsync(const WorkItemPtr& item)
{
    globalAsync([item] { item->perform(); });
}

void concurrentPerform(size_t iterations, const std::function<void(size_t)>& body)
{
    if (iterations == 0)
        return;
    struct Shared {
        std::atomic<size_t> next{0};
        size_t finished = 0;
        std::mutex mutex;
        std::condition_variable done;
    };
    auto shared = std::make_shared<Shared>();
    const size_t total = iterations;
    // Helpers hold only the shared state: one that starts after every index was
    // claimed touches nothing else, so the caller may already have returned.
    auto work = [shared, total, &body] {
        size_t ran = 0;
        for (size_t i = shared->next.fetch_add(1); i < total; i = shared->next.fetch_add(1)) {
            body(i);
            ++ran;
        }
        if (ran == 0)
            return;
        std::lock_guard lock(shared->mutex);
        shared->finished += ran;
        if (shared->finished == total)
            shared->done.notify_all();
    };
    // Only threads that are free now: queueing helpers behind busy ones (or
    // behind ourselves, when called from the pool) could stall the caller.
    QThreadPool* pool = QThreadPool::globalInstance();
    const size_t helpers = std::min(iterations - 1, size_t(std::max(0, pool->maxThreadCount())));
    for (size_t h = 0; h < helpers; ++h) {
        // A task the pool did not take stays ours.
        auto helper = std::make_unique<PoolTask>(work);
        if (!pool->tryStart(helper.get()))
            break;
        helper.release();
    }
    work();
    std::unique_lock lock(shared->mutex);
    shared->done.wait(lock, [&] { return shared->finished == total; });
}

// One worker thread per queue, started with the first block: a queue never
// waits behind unrelated work on the shared pool.
struct SerialQueue::State {
    QString label;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> pending;
    bool closed = false;
    std::thread worker;
    std::thread::id workerId;

    void run()
    {
        const QByteArray name = label.toUtf8().left(15);
        pthread_setname_np(pthread_self(), name.constData());
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return closed || !pending.empty(); });
            if (closed)
                return;
            std::function<void()> block = std::move(pending.front());
            pending.pop_front();
            lock.unlock();
            block();
            block = nullptr;  // captures are released outside the lock
            lock.lock();
        }
    }
};

SerialQueue::SerialQueue(QString label) : m_state(std::make_shared<State>())
{
    m_state->label = std::move(label);
}

SerialQueue::~SerialQueue()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closed = true;
        dropped.swap(m_state->pending);
    }
    m_state->wake.notify_all();
    dropped.clear();
    if (m_state->worker.joinable()) {
        // A block that destroys its own queue cannot wait for itself; the
        // worker holds the state and ends after that block.
        if (std::this_thread::get_id() == m_state->workerId)
            m_state->worker.detach();
        else
            m_state->worker.join();
    }
}

QString SerialQueue::label() const
{
    return m_state->label;
}

void SerialQueue::async(std::function<void()> block)
{
    if (!block)
        return;
    std::lock_guard lock(m_state->mutex);
    if (m_state->closed)
        return;
    m_state->pending.push_back(std::move(block));
    if (!m_state->worker.joinable()) {
        m_state->worker = std::thread([state = m_state] { state->run(); });
        m_state->workerId = m_state->worker.get_id();
    }
    m_state->wake.notify_one();
}

void SerialQueue::async(const WorkItemPtr& item)
{
    async([item] { item->perform(); });
}

void SerialQueue::sync(const std::function<void()>& block)
{
    bool onQueue = false;
    {
        std::lock_guard lock(m_state->mutex);
        onQueue = m_state->worker.joinable() && std::this_thread::get_id() == m_state->workerId;
    }
    if (onQueue) {
        // Waiting for ourselves would never end.
        qWarning("SerialQueue::sync called on its own queue \"%s\"; running inline", qPrintable(m_state->label));
        block();
        return;
    }
    // Only the queued block holds the promise. When the queue drops the block
    // unrun (it is being destroyed), the promise goes with it and the wait ends
    // instead of lasting forever.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> future = finished->get_future();
    async([&block, finished = std::move(finished)] {
        block();
        finished->set_value();
    });
    future.wait();
}

} // namespace Platform::Dispatch
