#include "EditorChangeAnnouncer.h"

#include <Korvex/Documents/Document.h>
#include <Platform/Text/Storage/TextStorage.h>

EditorChangeAnnouncer::EditorChangeAnnouncer(QObject* parent)
    : QObject(parent)
{
}

EditorChangeAnnouncer::~EditorChangeAnnouncer()
{
    stopFollowing();
}

void EditorChangeAnnouncer::follow(const std::shared_ptr<Document>& document)
{
    if (document == m_document.lock() && (!document || document->textStorage() == m_storage.lock()))
        return;
    stopFollowing();
    if (!document)
        return;
    m_document = document;
    const std::shared_ptr<Platform::TextStorage>& storage = document->textStorage();
    m_storage = storage;
    // The storage tells its layout observers of each edit before it announces
    // the edit (at the end of a transaction): in between the edit is under way.
    m_observer = storage->addLayoutObserver([this](const Platform::TextChange&) { m_underway = true; });
    m_connection = connect(storage.get(), &Platform::TextStorage::textChanged, this,
                           &EditorChangeAnnouncer::storageDidAnnounce);
}

void EditorChangeAnnouncer::stopFollowing()
{
    if (const std::shared_ptr<Platform::TextStorage> storage = m_storage.lock())
        storage->removeLayoutObserver(m_observer);
    disconnect(m_connection);
    m_storage.reset();
    m_document.reset();
    m_observer = 0;
    m_underway = false;
    m_selectionHeld = false;
}

bool EditorChangeAnnouncer::holdsSelection()
{
    if (!m_underway)
        return false;
    m_selectionHeld = true;
    return true;
}

void EditorChangeAnnouncer::storageDidAnnounce(const Platform::TextChange& change)
{
    m_underway = false;
    const std::shared_ptr<Document> document = m_document.lock();
    if (document && !document->isTakingNewText() && onEdit)
        onEdit(change);
    if (m_selectionHeld) {
        m_selectionHeld = false;
        if (onHeldSelection)
            onHeldSelection();
    }
}
