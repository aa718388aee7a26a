#pragma once

#include <QString>
#include <QUuid>

#include <memory>

class Document;

// One tab of a window's strip: a snapshot of its document's name and marks,
// refreshed by the tab bar controller's syncTab(). Two items are the same tab
// when their ids match; the id names the tab in drags and in close and pin
// requests and is not the document's tabID.
struct TabItem {
    QUuid id;
    QString title;
    std::shared_ptr<Document> document;
    bool isPinned = false;
    bool isDirty = false;

    // A new tab for the document, with a fresh id and the document's current name and marks.
    static TabItem forDocument(std::shared_ptr<Document> document);

    friend bool operator==(const TabItem& a, const TabItem& b) { return a.id == b.id; }
};
