#pragma once

#include "EditorPaneLayout.h"

#include <QList>
#include <QRectF>

#include <memory>
#include <optional>
#include <utility>

class Document;

// The panes of one document window as data: the layout, which document each
// extra pane shows, the order the focus moves in and the cells the layout gives
// each pane. The window's own editor is the primary pane and shows the window's
// document, which the caller passes in; extra panes are added empty and dropped
// from the end, and each keeps its id for its life, so views made for a pane
// can be found again by it. No widgets and no side effects: the window's pane
// tree turns these answers into views. Main thread only.
class PaneTree {
public:
    using PaneId = quint64;
    using DocumentRef = std::shared_ptr<Document>;

    // The window's own editor; never an extra pane's id.
    static constexpr PaneId primary = 0;

    EditorPaneLayout layout() const { return m_layout; }
    // The extra panes in pane order: top right, then (in four) bottom left and bottom right.
    QList<PaneId> extraPanes() const;
    qsizetype extraPaneCount() const { return m_panes.size(); }
    bool contains(PaneId pane) const { return indexOf(pane) >= 0; }
    // The pane's place among the extra panes; -1 for the primary pane or an unknown id.
    qsizetype indexOf(PaneId pane) const;

    // What an extra pane shows; none for an empty pane, the primary pane or an unknown id.
    DocumentRef document(PaneId pane) const;
    // Does nothing for the primary pane or an unknown id.
    void setDocument(PaneId pane, DocumentRef document);
    // The extra pane showing `document`, if any.
    std::optional<PaneId> paneShowing(const Document* document) const;

    // The change a layout switch made to the extra panes.
    struct LayoutChange {
        QList<PaneId> removed;  // dropped from the end, last first
        QList<PaneId> added;    // new and empty, in pane order
    };
    // Keeps the first panes with their documents; the single layout drops them all.
    LayoutChange setLayout(EditorPaneLayout layout);

    // The window's documents (in tab order) that `pane` may show: all but those the
    // other extra panes show and, for an extra pane, the window's own document.
    // A pane's own document stays in its list.
    QList<DocumentRef> availableDocuments(PaneId pane, const QList<DocumentRef>& windowDocuments,
                                          const Document* windowDocument) const;
    // What each empty extra pane gets, in pane order: the first document it may
    // show once the panes before it have theirs, or none when nothing is left.
    QList<std::pair<PaneId, DocumentRef>> choicesForEmptyPanes(const QList<DocumentRef>& windowDocuments,
                                                                const Document* windowDocument) const;

    // Focus moves primary, then the extra panes in order, then back to the
    // primary. `current` is a place in that order (0 the primary); none in the
    // single layout.
    std::optional<qsizetype> nextInFocusOrder(qsizetype current) const;
    // The pane at a place in that order; none past the end.
    std::optional<PaneId> paneInFocusOrder(qsizetype place) const;

    // A pane's close button: the only extra pane closes the grid, one of three is only emptied.
    enum class CloseEffect { nothing, backToSingle, emptyPane };
    CloseEffect closeEffect(PaneId pane) const;

    // The window's area as the grid sees it: sidebar width (0 when hidden), chrome
    // above, status bar below and the whole view's size.
    struct Area {
        double sidebarWidth = 0;
        double topInset = 0;
        double bottomInset = 0;
        double width = 0;
        double height = 0;
    };
    // The cells of the layout (origin top left); none in the single layout.
    std::optional<PaneLayouts::GridFrames> frames(const Area& area) const;
    // The header strip at the top of a cell (origin top left).
    static QRectF headerFrame(const QRectF& cell);

private:
    struct Pane {
        PaneId id;
        DocumentRef document;
    };

    EditorPaneLayout m_layout = EditorPaneLayout::single;
    QList<Pane> m_panes;
    PaneId m_nextId = primary + 1;
};
