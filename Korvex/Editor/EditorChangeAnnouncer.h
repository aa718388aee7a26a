#pragma once

#include <Platform/Text/Storage/TextChange.h>

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>

class Document;

namespace Platform {
class TextStorage;
}

// Turns what the shown document says about its text into the order an editor's
// subscribers rely on. The document's storage announces every change once,
// whoever made it (a view of the editor, the other half of a split, undo, a
// replace in all, a workspace edit); each one that is an edit, not new text put
// in by Document::setContent(), goes to `onEdit`. A selection change that
// happens while an edit is under way and not yet announced (the caret following
// it) is held back and told through `onHeldSelection` right after the edit, so a
// subscriber always hears of the text before the selection that it moved.
// Main thread only.
class EditorChangeAnnouncer : public QObject {
public:
    explicit EditorChangeAnnouncer(QObject* parent = nullptr);
    ~EditorChangeAnnouncer() override;

    // Follows this document's text from now on (none: nothing).
    void follow(const std::shared_ptr<Document>& document);
    // True while an edit of the followed text is under way: the selection change
    // the caller is about to tell is held and comes through onHeldSelection.
    bool holdsSelection();
    // Whether a held selection change waits for the edit being announced.
    bool isHoldingSelection() const { return m_selectionHeld; }

    std::function<void(const Platform::TextChange&)> onEdit;
    std::function<void()> onHeldSelection;

private:
    void stopFollowing();
    void storageDidAnnounce(const Platform::TextChange& change);

    std::weak_ptr<Document> m_document;
    std::weak_ptr<Platform::TextStorage> m_storage;
    int m_observer = 0;
    QMetaObject::Connection m_connection;
    bool m_underway = false;
    bool m_selectionHeld = false;
};
