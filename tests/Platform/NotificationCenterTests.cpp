/*
 * Drives NotificationCenter with handlers that log what they hear, then compares the log with the
 * expected order. A post on the main thread has run its handlers by the time post() returns, while
 * a post from another thread waits until the main event loop is pumped. The later tests change the
 * set of observers, or destroy a context object, in the middle of a delivery.
 */
#include <Platform/Foundation/NotificationCenter.h>

#include <Platform/Foundation/Dispatch.h>
#include "EventLoop.h"

#include <gtest/gtest.h>

#include <thread>

using Platform::Notification;
using Platform::NotificationCenter;

namespace {

TEST(NotificationCenterTest, PostingOnTheMainThreadDeliversAtOnceToMatchingNames)
{
    NotificationCenter center;
    std::vector<QString> heard;
    int sender = 0;
    center.addObserver("ThemeDidChange", nullptr, [&](const Notification& n) {
        EXPECT_EQ(n.sender, &sender);
        EXPECT_EQ(n.userInfo.value("mode").toString(), "dark");
        heard.push_back("theme:" + n.name);
    });
    // An empty name subscribes to notifications of any name, so this handler hears "Other" too.
    center.addObserver({}, nullptr, [&](const Notification& n) { heard.push_back("all:" + n.name); });
    center.post("ThemeDidChange", &sender, {{"mode", "dark"}});
    center.post("Other");
    EXPECT_EQ(heard, (std::vector<QString>{"theme:ThemeDidChange", "all:ThemeDidChange", "all:Other"}));
}

TEST(NotificationCenterTest, PostsFromBackgroundThreadsArriveOnTheMainThread)
{
    NotificationCenter center;
    std::atomic<int> offMain{0};
    std::vector<int> order;
    center.addObserver("Progress", nullptr, [&](const Notification& n) {
        if (!Platform::Dispatch::isMainThread())
            ++offMain;
        // A plain vector is enough here because the handlers run on the main thread, the one that
        // also reads it.
        order.push_back(n.userInfo.value("step").toInt());
    });
    std::thread([&] {
        for (int i = 0; i < 20; ++i)
            center.post("Progress", nullptr, {{"step", i}});
    }).join();
    // join() has returned, so all twenty posts are made, yet the main loop has not turned since.
    EXPECT_TRUE(order.empty()) << "nothing runs on the posting thread";
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 20; }));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_EQ(offMain.load(), 0);
}

TEST(NotificationCenterTest, ObserverGoesAwayWithItsContext)
{
    NotificationCenter center;
    int calls = 0;
    auto held = std::make_shared<int>(0);
    auto* context = new QObject;
    // held is captured by value, so its use count stays above 1 for as long as the center keeps
    // this handler.
    center.addObserver("N", context, [&, held](const Notification&) { ++calls; });
    center.post("N");
    EXPECT_EQ(calls, 1);
    delete context;
    center.post("N");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(held.use_count(), 1) << "the handler is released with its observer";

    // The context dies during a delivery, before its turn.
    auto* late = new QObject;
    // Registered ahead of the handler bound to late, so it runs first and deletes that context.
    // "N" is posted just once after this, since a second delivery would delete late again.
    center.addObserver("N", nullptr, [&](const Notification&) { delete late; });
    center.addObserver("N", late, [&](const Notification&) { ++calls; });
    center.post("N");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, ObserversChangedDuringDeliveryAreSafe)
{
    NotificationCenter center;
    std::vector<QString> heard;
    NotificationCenter::Token second = 0;
    NotificationCenter::Token self = 0;
    bool added = false;
    // The tokens are captured by reference because they get their values only after the handlers
    // are built.
    self = center.addObserver("N", nullptr, [&](const Notification&) {
        heard.push_back("first");
        center.removeObserver(second);  // a later observer removed before its turn
        center.removeObserver(self);    // and ourselves
        if (!added) {
            added = true;
            center.addObserver("N", nullptr, [&](const Notification&) { heard.push_back("added"); });
        }
    });
    second = center.addObserver("N", nullptr, [&](const Notification&) { heard.push_back("second"); });
    center.addObserver("N", nullptr, [&](const Notification& n) {
        heard.push_back("third");
        // The nested post carries userInfo, which stops this handler from posting again without
        // end.
        if (n.userInfo.isEmpty())
            center.post("N", nullptr, {{"nested", true}});
    });
    center.post("N");
    // "first" removes "second" and itself and adds "added"; "third" then posts again, and that
    // inner post reaches "third" and "added". The outer post began before "added" existed and does
    // not deliver to it.
    EXPECT_EQ(heard, (std::vector<QString>{"first", "third", "third", "added"}));
    heard.clear();
    center.post("N", nullptr, {{"again", 1}});
    EXPECT_EQ(heard, (std::vector<QString>{"third", "added"}));
    center.removeObserver(12345);  // unknown token: ignored
}

} // namespace
