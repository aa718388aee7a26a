#pragma once

#include <QList>
#include <QUrl>

#include <memory>

class Document;
class QWidget;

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
    // The strip's view; the editor places it below the toolbar. None: nothing to place.
    virtual QWidget* view() { return nullptr; }
    // Whether the strip is shown (it takes 36 points of height then).
    virtual bool isViewShown() const = 0;
    // Tints the strip's sidebar button as on (the sidebar is shown) or off.
    virtual void setSidebarButtonActive(bool) {}

    // The operations below serve the close and reopen commands; a strip that
    // keeps no selection or refuses nothing may leave them as they are.
    // The document of the selected tab; none without a selection.
    virtual std::shared_ptr<Document> selectedDocument() const { return nullptr; }
    // Selects the first tab holding this very document object; nothing when none does.
    virtual void selectTab(const Document&) {}
    // Closes the first tab holding this very document object, with the usual
    // questions; true when that tab is gone afterwards.
    virtual bool closeTab(const Document&) { return false; }
    // Removes the strip's only tab when it is selected, untitled, empty and not
    // modified, without asking or remembering it, so that a reopened tab replaces it.
    virtual void removeEmptyTabForReopening() {}
};
