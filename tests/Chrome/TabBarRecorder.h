#pragma once

#include <Korvex/Chrome/TabBarController.h>
#include <Korvex/Documents/Document.h>

#include <QStringList>

#include <memory>

// A tab bar delegate that writes down what it hears, as "select Name",
// "add Name", "ask Name", "closed Name" and "pin Name", and answers the close
// question with `allowClose`.
class TabBarRecorder : public TabBarDelegate {
public:
    QStringList events;
    bool allowClose = true;

    void tabBarDidSelectTab(TabBarController&, const TabItem& tab) override { events << "select " + tab.title; }
    void tabBarDidAddTab(TabBarController&, const TabItem& tab) override { events << "add " + tab.title; }
    bool tabBarShouldCloseTab(TabBarController&, const TabItem& tab) override
    {
        events << "ask " + tab.title;
        return allowClose;
    }
    void tabBarDidCloseTab(TabBarController&, const TabItem& tab) override { events << "closed " + tab.title; }
    void tabBarDidTogglePinOf(TabBarController&, const TabItem& tab) override { events << "pin " + tab.title; }
};

// An untitled document named `name`.
inline std::shared_ptr<Document> namedDocument(const QString& name, bool pinned = false)
{
    auto document = std::make_shared<Document>();
    document->untitledName = name;
    document->isPinned = pinned;
    return document;
}

// The titles of the strip's tabs, in order.
inline QStringList titles(const TabBarController& bar)
{
    QStringList result;
    for (const TabItem& item : bar.dataSource.items)
        result << item.title;
    return result;
}

// A strip holding tabs named after `names` (a trailing "*" pins the tab), the
// one at `selected` selected, with a recorder that has heard nothing yet.
struct RecordedStrip {
    TabBarController bar;
    TabBarRecorder recorder;

    explicit RecordedStrip(const QStringList& names, qsizetype selected = 0)
    {
        for (const QString& name : names) {
            const bool pinned = name.endsWith(QLatin1Char('*'));
            bar.addTab(namedDocument(pinned ? name.chopped(1) : name, pinned), false, false);
        }
        if (!names.isEmpty())
            bar.selectTab(selected);
        bar.delegate = &recorder;
    }
};
