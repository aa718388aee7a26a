#pragma once

#include "DecorationLabel.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QSet>

#include <vector>

namespace Platform {
class LayoutManager;
class TextStorage;
}

// The line numbers beside the editor's text: one label per line in sight,
// right-aligned in the gutter, a bookmark mark before the number of a
// bookmarked line, and the width the numbers of a text need (numbers too wide
// for the standard width widen the gutter instead of losing digits). Knows
// nothing of the view but the geometry it is handed.
class LineNumberGutter {
public:
    static const QString bookmarkMark;
    // The gutter's width as long as the numbers fit in it.
    static constexpr qreal standardWidth = 50;
    // Left of a label 4, right of it 6, inside the gutter.
    static constexpr qreal margins = 10;

    explicit LineNumberGutter(QFont font);

    const QFont& font() const { return m_font; }
    QColor numberColor() const { return m_numberColor; }
    void setNumberColor(const QColor& color);

    // The gutter width for a text whose highest line number is `highestNumber`:
    // standardWidth, or wider when that number (and the bookmark mark) would
    // not be drawn whole in it.
    qreal widthFor(qsizetype highestNumber, bool withBookmarks) const;

    // Labels for the lines of `layout` from `firstLine` whose first row lies
    // between 0 and `viewHeight` once shifted by `origin`; `bookmarked` holds
    // 1-based line numbers. `numbers`, when not empty, is the number to show for
    // each line (a text standing for another); otherwise line i shows i + 1.
    void place(const Platform::TextStorage& storage, Platform::LayoutManager& layout, qsizetype firstLine,
               QPointF origin, qreal viewHeight, qreal gutterWidth, const QSet<qsizetype>& bookmarked,
               const QList<qsizetype>& numbers = {});
    void hideAll();

    const std::vector<DecorationLabel>& labels() const { return m_labels; }
    // The label at `index`, created hidden when there are fewer.
    DecorationLabel& label(qsizetype index);
    // The numbers of the shown labels, marks left out.
    std::vector<qsizetype> shownNumbers() const;

private:
    QFont m_font;
    // Every digit as wide as the widest one, so the gutter does not jitter.
    qreal m_digitWidth = 0;
    qreal m_markWidth = 0;
    QColor m_numberColor;
    std::vector<DecorationLabel> m_labels;
};
