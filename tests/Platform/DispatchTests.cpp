#include <tests/support/EventWait.h>
#include <Platform/Foundation/Dispatch.h>

#include "EventLoop.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <semaphore>
#include <thread>

namespace Dispatch = Platform::Dispatch;

namespace {

TEST(DispatchTest, MainQueueRunsLaterInOrderOnTheMainThreadFromAnyThread)
{
    std::vector<int> order;
    std::atomic<int> offMain{0};
    Dispatch::mainAsync([&] { order.push_back(1); });
    Dispatch::mainAsync([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty()) << "never runs inside the call";

    std::vector<int> fromThreads;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) {
            Dispatch::mainAsync([&, i] {
                if (!Dispatch::isMainThread())
                    ++offMain;
                fromThreads.push_back(i);
            });
        }
    });
    poster.join();
    ASSERT_TRUE(pumpUntil([&] { return fromThreads.size() == 100; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(fromThreads[size_t(i)], i);
    EXPECT_EQ(offMain.load(), 0);
}

TEST(DispatchTest, DelayedBlocksRunByDeadlineAndNotBefore)
{
    // Each block's deadline lies between the clock read just before its post
    // and the one just after, plus its delay. A busy machine may stall any
    // thread between posts, so the expected order follows from those
    // windows, not from the delays alone.
    struct Post {
        QString name;
        double delay = 0;
        qint64 before = 0;
        qint64 after = 0;
        qint64 ranAt = -1;
        bool onMain = false;
    };
    QElapsedTimer clock;
    clock.start();
    std::vector<Post> posts{{"c", 0.09}, {"a", 0.03}, {"b", 0.06}, {"now", -1}, {"thread", 0.045}};
    std::vector<QString> order;
    const auto post = [&](Post& p) {
        p.before = clock.elapsed();
        Dispatch::mainAsyncAfter(p.delay, [&] {
            p.ranAt = clock.elapsed();
            p.onMain = Dispatch::isMainThread();
            order.push_back(p.name);
        });
        p.after = clock.elapsed();
    };
    for (size_t i = 0; i < 4; ++i)
        post(posts[i]);
    std::thread([&] { post(posts[4]); }).join();
    ASSERT_TRUE(pumpUntil([&] { return order.size() == posts.size(); }));

    const auto earliest = [](const Post& p) { return p.before + qint64(std::max(0.0, p.delay) * 1000); };
    const auto latest = [](const Post& p) { return p.after + qint64(std::max(0.0, p.delay) * 1000) + 1; };
    const auto place = [&](const QString& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    for (const Post& p : posts) {
        EXPECT_TRUE(p.onMain) << p.name.toStdString();
        EXPECT_GE(p.ranAt, earliest(p)) << p.name.toStdString();
        for (const Post& q : posts) {
            if (latest(p) < earliest(q))
                EXPECT_LT(place(p.name), place(q.name)) << p.name.toStdString() << " before " << q.name.toStdString();
        }
    }
}

TEST(DispatchTest, WorkItemCancelledBeforeItRunsNeverRuns)
{
    std::atomic<int> ran{0};
    Dispatch::SerialQueue queue("cancel");
    std::binary_semaphore gate(0);
    queue.async([&] { gate.acquire(); });  // holds the queue until the items are cancelled

    std::vector<Dispatch::WorkItemPtr> cancelled;
    auto schedule = [&](auto post) {
        auto item = Dispatch::makeWorkItem([&] { ++ran; });
        post(item);
        cancelled.push_back(item);
    };
    schedule([](const Dispatch::WorkItemPtr& i) { Dispatch::mainAsync(i); });
    schedule([](const Dispatch::WorkItemPtr& i) { Dispatch::mainAsyncAfter(0.01, i); });
    schedule([&](const Dispatch::WorkItemPtr& i) { queue.async(i); });
    std::thread([&] { schedule([](const Dispatch::WorkItemPtr& i) { Dispatch::mainAsyncAfter(0.01, i); }); }).join();
    for (const auto& item : cancelled)
        item->cancel();
    gate.release();

    auto control = Dispatch::makeWorkItem([&] { ran += 100; });
    Dispatch::mainAsyncAfter(0.05, control);
    queue.sync([] {});
    ASSERT_TRUE(pumpUntil([&] { return ran.load() >= 100; }));
    pumpFor(20);
    EXPECT_EQ(ran.load(), 100);
    EXPECT_TRUE(cancelled.front()->isCancelled());
}

TEST(DispatchTest, CancelledOrPostedAgainDelayedItemsLeaveNoTimerBehind)
{
    const qsizetype before = Dispatch::delayedWorkItemCount();
    std::atomic<int> ran{0};
    // Typing: each key cancels the last pause's item and posts a new one.
    Dispatch::WorkItemPtr item;
    for (int key = 0; key < 20; ++key) {
        if (item)
            item->cancel();
        item = Dispatch::makeWorkItem([&] { ++ran; });
        Dispatch::mainAsyncAfter(60, item);
    }
    EXPECT_EQ(Dispatch::delayedWorkItemCount(), before + 1);
    item->cancel();
    EXPECT_EQ(Dispatch::delayedWorkItemCount(), before);

    // Posted again while it waits, an item keeps one timer, the later deadline's.
    auto moved = Dispatch::makeWorkItem([&] { ++ran; });
    Dispatch::mainAsyncAfter(60, moved);
    Dispatch::mainAsyncAfter(0.01, moved);
    EXPECT_EQ(Dispatch::delayedWorkItemCount(), before + 1);
    ASSERT_TRUE(pumpUntil([&] { return ran.load() == 1; }));
    EXPECT_EQ(Dispatch::delayedWorkItemCount(), before);

    // Cancelled on another thread, the item's timer still ends, without running it.
    auto elsewhere = Dispatch::makeWorkItem([&] { ran += 100; });
    Dispatch::mainAsyncAfter(0.01, elsewhere);
    std::thread([&] { elsewhere->cancel(); }).join();
    ASSERT_TRUE(pumpUntil([&] { return Dispatch::delayedWorkItemCount() == before; }));
    EXPECT_EQ(ran.load(), 1);
}

TEST(DispatchTest, SerialQueueRunsOneAtATimeInOrder)
{
    Dispatch::SerialQueue queue("serial-order");
    EXPECT_EQ(queue.label(), "serial-order");
    std::vector<int> order;  // touched only by the queue until sync returns
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::thread::id worker;
    for (int i = 0; i < 500; ++i) {
        queue.async([&, i] {
            if (++inside > 1)
                ++overlaps;
            worker = std::this_thread::get_id();
            order.push_back(i);
            if (i % 100 == 0)
                QThread::usleep(200);
            --inside;
        });
    }
    bool ranLast = false;
    queue.sync([&] { ranLast = order.size() == 500; });
    EXPECT_TRUE(ranLast);
    ASSERT_EQ(order.size(), 500u);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_NE(worker, std::this_thread::get_id());

    // sync from the queue itself does not deadlock.
    bool inner = false;
    queue.sync([&] { queue.sync([&] { inner = true; }); });
    EXPECT_TRUE(inner);
}

TEST(DispatchTest, DestroyingASerialQueueWaitsForTheRunningBlockAndDropsTheRest)
{
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<int> later{0};
    std::atomic<bool> allQueued{false};
    auto owner = std::make_shared<int>(1);
    {
        Dispatch::SerialQueue queue("teardown");
        // The running block lasts until the destruction has dropped the rest, however
        // slowly the machine gets there.
        queue.async([&] {
            started = true;
            QDeadlineTimer deadline(eventWaitLimitMs);
            while (!(allQueued && owner.use_count() == 1) && !deadline.hasExpired())
                std::this_thread::yield();
            finished = true;
        });
        for (int i = 0; i < 10; ++i)
            queue.async([&, owner] { ++later; });
        allQueued = true;
        while (!started)
            std::this_thread::yield();
    }
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(later.load(), 0);
    EXPECT_EQ(owner.use_count(), 1) << "dropped blocks release what they captured";

    // Another thread waits in sync() behind a running block when the owner destroys
    // the queue: its block is dropped like the rest and the wait ends.
    {
        auto queue = std::make_unique<Dispatch::SerialQueue>("sync-teardown");
        std::binary_semaphore gate(0);
        std::atomic<bool> running{false};
        queue->async([&] {
            running = true;
            gate.acquire();
        });
        while (!running)
            std::this_thread::yield();
        auto waiting = std::make_shared<std::atomic<bool>>(false);
        auto returned = std::make_shared<std::atomic<bool>>(false);
        auto ran = std::make_shared<std::atomic<bool>>(false);
        // Detached, so that a waiter that never returns fails the test rather than hanging it.
        std::thread([queue = queue.get(), waiting, returned, ran] {
            *waiting = true;
            queue->sync([ran] { *ran = true; });
            *returned = true;
        }).detach();
        while (!*waiting)
            std::this_thread::yield();
        QThread::msleep(50);  // lets the waiter queue its block
        // The running block ends only after the destruction let the waiter go.
        std::thread release([&, returned] {
            QDeadlineTimer deadline(eventWaitLimitMs);
            while (!*returned && !deadline.hasExpired())
                QThread::msleep(1);
            gate.release();
        });
        queue.reset();
        release.join();
        QElapsedTimer clock;
        clock.start();
        while (!*returned && clock.elapsed() < eventWaitLimitMs)
            QThread::msleep(5);
        EXPECT_TRUE(returned->load());
        EXPECT_FALSE(ran->load());
    }

    // A queue that never got work and one destroyed by its own block.
    { Dispatch::SerialQueue idle("idle"); }
    auto* selfOwned = new Dispatch::SerialQueue("self");
    std::atomic<bool> deleted{false};
    selfOwned->async([&] {
        delete selfOwned;
        deleted = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return deleted.load(); }));
}

TEST(DispatchTest, ConcurrentPerformVisitsEveryIndexOnceEvenFromBusyPoolThreads)
{
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(1000)}) {
        std::vector<std::atomic<int>> hits(n);
        Dispatch::concurrentPerform(n, [&](size_t i) { ++hits[i]; });
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(hits[i].load(), 1) << n << " " << i;
    }

    // Every pool thread calls concurrentPerform at once: nobody may wait for help.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    std::atomic<int> done{0};
    std::atomic<long> sum{0};
    for (int t = 0; t < threads; ++t) {
        Dispatch::globalAsync([&] {
            EXPECT_FALSE(Dispatch::isMainThread());
            Dispatch::concurrentPerform(100, [&](size_t i) { sum += long(i); });
            ++done;
        });
    }
    ASSERT_TRUE(pumpUntil([&] { return done.load() == threads; }));
    EXPECT_EQ(sum.load(), long(threads) * 4950);
    EXPECT_TRUE(Dispatch::isMainThread());
}

} // namespace
