#pragma once

#include <Korvex/Sidebar/SidebarHost.h>

#include <QList>
#include <QUrl>

// A sidebar host for tests: it records the compare requests and opens nothing.
class FakeSidebarHost final : public SidebarHost {
public:
    void compareAsLeft(const QUrl& url) override { comparedAsLeft.append(url); }
    void compareWithCurrent(const QUrl& url) override { comparedWithCurrent.append(url); }

    QList<QUrl> comparedAsLeft;
    QList<QUrl> comparedWithCurrent;
};
