#include "PaneTree.h"

#include <Korvex/Documents/Document.h>

#include <QSet>
#include <QUuid>

QList<PaneTree::PaneId> PaneTree::extraPanes() const
{
    QList<PaneId> ids;
    ids.reserve(m_panes.size());
    for (const Pane& pane : m_panes)
        ids.append(pane.id);
    return ids;
}

qsizetype PaneTree::indexOf(PaneId pane) const
{
    for (qsizetype i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == pane)
            return i;
    return -1;
}

PaneTree::DocumentRef PaneTree::document(PaneId pane) const
{
    const qsizetype index = indexOf(pane);
    return index < 0 ? nullptr : m_panes[index].document;
}

void PaneTree::setDocument(PaneId pane, DocumentRef document)
{
    if (const qsizetype index = indexOf(pane); index >= 0)
        m_panes[index].document = std::move(document);
}

std::optional<PaneTree::PaneId> PaneTree::paneShowing(const Document* document) const
{
    if (!document)
        return std::nullopt;
    for (const Pane& pane : m_panes)
        if (pane.document.get() == document)
            return pane.id;
    return std::nullopt;
}

PaneTree::LayoutChange PaneTree::setLayout(EditorPaneLayout layout)
{
    m_layout = layout;
    const qsizetype wanted = PaneLayouts::extraPaneCount(layout);
    LayoutChange change;
    while (m_panes.size() > wanted)
        change.removed.append(m_panes.takeLast().id);
    while (m_panes.size() < wanted) {
        m_panes.append(Pane{m_nextId++, nullptr});
        change.added.append(m_panes.last().id);
    }
    return change;
}

QList<PaneTree::DocumentRef> PaneTree::availableDocuments(PaneId pane, const QList<DocumentRef>& windowDocuments,
                                                          const Document* windowDocument) const
{
    // Compared by tab identity: a pane shows a tab, not merely an object.
    QSet<QUuid> excluded;
    for (const Pane& other : m_panes)
        if (other.id != pane && other.document)
            excluded.insert(other.document->tabID);
    if (pane != primary && windowDocument)
        excluded.insert(windowDocument->tabID);
    QList<DocumentRef> result;
    for (const DocumentRef& document : windowDocuments)
        if (document && !excluded.contains(document->tabID))
            result.append(document);
    return result;
}

QList<std::pair<PaneTree::PaneId, PaneTree::DocumentRef>>
PaneTree::choicesForEmptyPanes(const QList<DocumentRef>& windowDocuments, const Document* windowDocument) const
{
    // Worked out on a copy so that each pane sees the choices made before it.
    PaneTree planned = *this;
    QList<std::pair<PaneId, DocumentRef>> choices;
    for (const Pane& pane : m_panes) {
        if (pane.document)
            continue;
        const QList<DocumentRef> available = planned.availableDocuments(pane.id, windowDocuments, windowDocument);
        const DocumentRef choice = available.isEmpty() ? nullptr : available.first();
        planned.setDocument(pane.id, choice);
        choices.append({pane.id, choice});
    }
    return choices;
}

std::optional<qsizetype> PaneTree::nextInFocusOrder(qsizetype current) const
{
    if (m_layout == EditorPaneLayout::single)
        return std::nullopt;
    const qsizetype places = m_panes.size() + 1;
    const qsizetype from = current >= 0 && current < places ? current : 0;
    return (from + 1) % places;
}

std::optional<PaneTree::PaneId> PaneTree::paneInFocusOrder(qsizetype place) const
{
    if (place == 0)
        return primary;
    if (place < 0 || place > m_panes.size())
        return std::nullopt;
    return m_panes[place - 1].id;
}

PaneTree::CloseEffect PaneTree::closeEffect(PaneId pane) const
{
    if (!contains(pane))
        return CloseEffect::nothing;
    switch (m_layout) {
    case EditorPaneLayout::two: return CloseEffect::backToSingle;
    case EditorPaneLayout::four: return CloseEffect::emptyPane;
    case EditorPaneLayout::single: break;
    }
    return CloseEffect::nothing;
}

std::optional<PaneLayouts::GridFrames> PaneTree::frames(const Area& area) const
{
    return PaneLayouts::gridFrames(m_layout, area.sidebarWidth, area.topInset, area.bottomInset, area.width,
                                   area.height);
}

QRectF PaneTree::headerFrame(const QRectF& cell)
{
    return QRectF(cell.left(), cell.top(), cell.width(), PaneLayouts::headerHeight);
}
