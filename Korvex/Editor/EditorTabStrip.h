#pragma once

#include <QList>
#include <QUrl>

#include <memory>

class Document;

// What the editor needs of its window's tab strip. The tab strip owns the tab
// model; the editor shows the selected tab's document. A window without a tab
// strip shows its one document alone.
class EditorTabStrip {
public:
    virtual ~EditorTabStrip() = default;

    // The documents of the tabs, in tab order.
    virtual QList<std::shared_ptr<Document>> documents() const = 0;
    // Adds a tab; with `notifyDelegate` the editor is asked to show it when selected.
    virtual void addTab(std::shared_ptr<Document> document, bool notifyDelegate, bool select) = 0;
    // Selects the tab showing this file; false when none does.
    virtual bool selectTab(const QUrl& fileURL) = 0;
    // Refreshes the title and marks of the tab showing the document.
    virtual void syncTab(const Document& document) = 0;
    // Removes every tab without asking.
    virtual void clearTabs() = 0;
    // Whether the strip is shown (it takes 36 points of height then).
    virtual bool isViewShown() const = 0;
};
