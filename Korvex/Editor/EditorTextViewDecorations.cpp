// The decorations of the editor text view: line numbers, inlay hints and code
// lenses, invisibles, the bracket pair and the backgrounds of extra selections.
// Labels are painted by the view; colours are overlays of its layout manager.
// Neither ever changes the text or its undo history.

#include "EditorTextView.h"

#include <Korvex/Editing/BracketPair.h>
#include "EditorOverlayLayer.h"
#include "InvisiblesPainter.h"
#include "SystemColors.h"

#include <Platform/Foundation/Dispatch.h>

#include <Platform/Text/FontSize.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

using Platform::TextRange;

namespace {

constexpr int maximumHintViews = 200;
// Room left after an inlay hint, before the code that follows it.
constexpr qreal hintTrailingRoom = 2;
// Beyond this many units invisibles are worked out around the visible lines only.
constexpr qsizetype invisiblesWholeTextLimit = 500'000;
constexpr qsizetype invisibleColourMargin = 4000;
// How far the bracket pass looks on the interface thread before it hands the
// search to a background snapshot.
constexpr qsizetype bracketScanOnTheSpot = 200'000;

QFont hintFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Platform::setFontSize(font, 10.5);
    font.setWeight(QFont::Normal);
    return font;
}

QFont codeLensFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    Platform::setFontSize(font, 10);
    return font;
}

} // namespace

// ---- line numbers

std::vector<qsizetype> EditorTextView::lineStarts() const
{
    const Platform::TextStorage* storage = textStorage().get();
    if (!storage)
        return {0};
    std::vector<qsizetype> starts;
    starts.reserve(std::size_t(storage->lineCount()));
    for (qsizetype line = 0; line < storage->lineCount(); ++line)
        starts.push_back(storage->lineStart(line));
    return starts;
}

qsizetype EditorTextView::lineIndex(qsizetype offset) const
{
    const Platform::TextStorage* storage = textStorage().get();
    return storage ? storage->lineForOffset(offset) : 0;
}

void EditorTextView::rebuildLineStarts()
{
    // The storage's line index is exact after every edit, whoever made it and
    // however long the text; only the labels need placing again.
    updateLineNumberLabels();
}

EditorTextView::LabelState EditorTextView::labelState() const
{
    const Platform::TextStorage* storage = textStorage().get();
    return LabelState{storage ? storage->revision() : 0,
                      storage,
                      contentOffset(),
                      horizontalOffset(),
                      size(),
                      layoutManager().font(),
                      textContainerInset(),
                      layoutManager().rowHeight(),
                      layoutManager().wrapWidth()};
}

TextRange EditorTextView::visibleLineCharacters()
{
    const QRectF container(0, contentOffset(), width(), height());
    layoutManager().ensureLayoutForRect(container);
    return layoutManager().characterRangeForRect(container);
}

void EditorTextView::updateLineNumberLabels()
{
    // A keystroke seldom changes a number on screen: only labels that changed
    // are repainted, not the whole view (a wider gutter repaints it anyway).
    const std::vector<DecorationLabel> before = m_gutter.labels();
    fitGutterToLineNumbers();
    placeLineNumberLabels();
    repaintChangedLabels(before, m_gutter.labels());
}

void EditorTextView::repaintChangedLabels(const std::vector<DecorationLabel>& before,
                                          const std::vector<DecorationLabel>& after)
{
    const auto repaint = [this](const DecorationLabel& label) {
        if (!label.hidden)
            update(label.frame.toAlignedRect().adjusted(-1, -1, 1, 1));
    };
    for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (i < before.size() && i < after.size() && before[i] == after[i])
            continue;
        if (i < before.size())
            repaint(before[i]);
        if (i < after.size())
            repaint(after[i]);
    }
}

qreal EditorTextView::lineNumberGutterWidth() const
{
    const Platform::TextStorage* storage = textStorage().get();
    const qsizetype highest = m_fileLineNumbers.isEmpty() ? (storage ? storage->lineCount() : 1) : m_fileLineNumbers.last();
    return m_gutter.widthFor(highest, !bookmarkedLines.isEmpty());
}

void EditorTextView::fitGutterToLineNumbers()
{
    if (!showsLineNumbers)
        return;
    // Narrower again too once the text has fewer digits.
    const qreal width = lineNumberGutterWidth();
    if (textContainerInset().width() != width)
        setTextContainerInset(QSizeF(width, textContainerInset().height()));
}

void EditorTextView::placeLineNumberLabels()
{
    m_numberLabelState = labelState();
    const Platform::TextStorage* storage = textStorage().get();
    if (!showsLineNumbers || !storage) {
        m_gutter.hideAll();
        return;
    }
    const TextRange visible = visibleLineCharacters();
    m_gutter.place(*storage, layoutManager(), lineIndex(visible.location), textContainerOrigin(), height(),
                   textContainerInset().width(), bookmarkedLines, m_fileLineNumbers);
}

DecorationLabel& EditorTextView::label(qsizetype index)
{
    return m_gutter.label(index);
}

void EditorTextView::setLineNumberColor(const QColor& color)
{
    m_gutter.setNumberColor(color);
    update();
}

std::vector<qsizetype> EditorTextView::visibleLineNumbersForTesting() const
{
    return m_gutter.shownNumbers();
}

void EditorTextView::setFileLineNumbers(QList<qsizetype> numbers)
{
    if (numbers == m_fileLineNumbers)
        return;
    m_fileLineNumbers = std::move(numbers);
    updateLineNumberLabels();
}

TextRange EditorTextView::visibleCharacterRange(qsizetype expandedBy)
{
    const Platform::TextStorage* storage = textStorage().get();
    if (!storage || storage->isEmpty())
        return TextRange{0, 0};
    // Only what is shown of a long line: colouring a one-line file whole is
    // what froze the window on large minified files.
    const QRectF container(horizontalOffset(), contentOffset(), qMax(width(), 1), qMax(height(), 1));
    layoutManager().ensureLayoutForRect(container);
    const TextRange visible = layoutManager().shownCharacterRange(container).clampedTo(storage->length());
    return TextRange::fromBounds(qMax<qsizetype>(visible.location - expandedBy, 0),
                                 qMin(visible.end() + expandedBy, storage->length()));
}

// ---- inlay hints and code lenses

void EditorTextView::setInlineNoteProvider(InlineNoteProvider* provider)
{
    m_inlineNotes = provider;
    updateHintLabels();
}

void EditorTextView::updateHintLabels()
{
    const auto labels = [this] {
        std::vector<DecorationLabel> all;
        all.reserve(m_hintLabels.size());
        for (const HintLabel& hint : m_hintLabels)
            all.push_back(hint.label);
        return all;
    };
    const std::vector<DecorationLabel> before = labels();
    placeHintLabels();
    repaintChangedLabels(before, labels());
}

void EditorTextView::placeHintLabels()
{
    m_hintLabelState = labelState();
    m_hintLabels.clear();
    m_shownLenses.clear();
    const Platform::TextStorage* storage = textStorage().get();
    // The notes stand at offsets of the full text, which a folded display does not show.
    if (!storage || storage->isEmpty() || !m_inlineNotes || isFoldedDisplay) {
        if (layoutManager().setGaps({}))
            update();
        return;
    }
    const std::vector<InlineHint> inlayHints = m_inlineNotes->inlineHints();
    m_shownLenses = m_inlineNotes->inlineLenses();
    const std::vector<InlineLens>& codeLenses = m_shownLenses;

    // Each hint takes room of its own in its line's layout, so that it never
    // covers the code it annotates; the text and its history stay as they are.
    // A hint at the very start of a line has no room there and is not shown.
    const QFont inlayFont = hintFont();
    struct Placed {
        const InlineHint* hint;
        QSizeF fitted;
        qreal gap;
    };
    std::vector<Placed> placed;
    std::vector<Platform::LayoutManager::Gap> gaps;
    for (const InlineHint& hint : inlayHints) {
        if (!layoutManager().canHoldGap(hint.offset))
            continue;
        const QSizeF fitted = DecorationLabel::fittedSize(hint.label, inlayFont);
        const qreal gap = (hint.paddingLeft ? 4 : 1) + fitted.width() + 4 + hintTrailingRoom;
        placed.push_back({&hint, fitted, gap});
        gaps.push_back({hint.offset, gap});
    }
    // New room moves the text after it: the lines are painted again.
    if (layoutManager().setGaps(std::move(gaps)))
        update();
    if (placed.empty() && codeLenses.empty())
        return;

    const TextRange visible = visibleLineCharacters();
    const qsizetype lastCharacter = qMin(storage->length(), visible.end() + 1);
    const QPointF origin = textContainerOrigin();
    const qsizetype lastAnchor = storage->length() - 1;

    QColor hintBackground = SystemColors::secondaryLabel();
    hintBackground.setAlphaF(0.1f);
    for (const Placed& each : placed) {
        const InlineHint& hint = *each.hint;
        if (m_hintLabels.size() >= std::size_t(maximumHintViews))
            break;
        const bool nothingLaidOut = visible.end() == 0;
        if (!nothingLaidOut && (hint.offset < visible.location || hint.offset > lastCharacter))
            continue;
        // The room ends where the character after the hint starts.
        const QRectF glyph = layoutManager().caretRect(hint.offset);
        // Wrapping put that character at the start of a row, and the room at
        // the end of the row before: the hint has no room beside its code
        // there, and would otherwise be drawn left of the text.
        if (glyph.x() - each.gap < 0)
            continue;
        HintLabel view;
        view.kind = HintLabel::Kind::InlayHint;
        view.label.text = hint.label;
        view.label.font = inlayFont;
        view.label.textColor = SystemColors::secondaryLabel();
        view.label.backgroundColor = hintBackground;
        view.label.frame = QRectF(glyph.x() + origin.x() - each.gap + (hint.paddingLeft ? 4 : 1), glyph.top() + origin.y() + 1,
                                  each.fitted.width() + 4, qMax<qreal>(each.fitted.height(), 13));
        view.label.hidden = false;
        m_hintLabels.push_back(view);
    }

    const QFont lensFont = codeLensFont();
    for (const InlineLens& lens : codeLenses) {
        if (m_hintLabels.size() >= std::size_t(maximumHintViews))
            break;
        const qsizetype anchor = qBound<qsizetype>(0, lens.range.location, lastAnchor);
        const QRectF glyph = layoutManager().caretRect(anchor);
        const QString title = lens.title.value_or(QStringLiteral("⋯"));
        const QSizeF fitted = DecorationLabel::fittedSize(title, lensFont);
        HintLabel view;
        view.kind = HintLabel::Kind::CodeLens;
        view.label.text = title;
        view.label.font = lensFont;
        view.label.textColor = SystemColors::blue();
        // The button sits above the line it belongs to.
        view.label.frame = QRectF(origin.x() + 4, glyph.top() + origin.y() - 14, fitted.width() + 2,
                                  qMax<qreal>(fitted.height(), 13));
        view.label.hidden = false;
        const auto first = std::find_if(codeLenses.begin(), codeLenses.end(),
                                         [&](const InlineLens& other) { return other.range == lens.range; });
        view.tag = first == codeLenses.end() ? 0 : int(first - codeLenses.begin());
        m_hintLabels.push_back(view);
    }
}

void EditorTextView::codeLensPressed(int tag)
{
    if (tag < 0 || std::size_t(tag) >= m_shownLenses.size() || !m_inlineNotes)
        return;
    m_inlineNotes->lensPressed(std::size_t(tag));
}

std::optional<int> EditorTextView::codeLensTagAt(QPointF viewPoint) const
{
    for (const HintLabel& view : m_hintLabels) {
        if (view.kind == HintLabel::Kind::CodeLens && view.label.frame.contains(viewPoint))
            return view.tag;
    }
    return std::nullopt;
}

void EditorTextView::refreshLabelsIfStale()
{
    const LabelState now = labelState();
    if (showsLineNumbers && !(m_numberLabelState == now))
        placeLineNumberLabels();
    if (m_inlineNotes && !(m_hintLabelState == now))
        placeHintLabels();
}

void EditorTextView::drawOverlay(QPainter& painter, const QRectF& rect)
{
    Platform::TextView::drawOverlay(painter, rect);
    painter.save();
    painter.setClipRect(textClipRect(), Qt::IntersectClip);
    drawInvisibleDots(painter, rect);
    painter.restore();
    refreshLabelsIfStale();
    for (const DecorationLabel& numberLabel : m_gutter.labels()) {
        if (!numberLabel.hidden && numberLabel.frame.intersects(rect))
            numberLabel.draw(painter);
    }
    painter.save();
    painter.setClipRect(textClipRect(), Qt::IntersectClip);
    for (const HintLabel& view : m_hintLabels) {
        if (view.label.frame.intersects(rect))
            view.label.draw(painter);
    }
    painter.restore();
}

void EditorTextView::resizeEvent(QResizeEvent* event)
{
    Platform::TextView::resizeEvent(event);
    updateLineNumberLabels();
    updateHintLabels();
}

// ---- invisibles

void EditorTextView::drawInvisibleDots(QPainter& painter, const QRectF& rect)
{
    const Platform::TextStorage* storage = textStorage().get();
    if (!showsInvisibles || !storage)
        return;
    const QPointF origin = textContainerOrigin();
    m_invisibles.paintDots(painter, layoutManager(), *storage, rect.translated(-origin), origin, font(),
                           invisibleColor);
}

void EditorTextView::invalidateInvisibleGlyphs()
{
    if (textStorage())
        applyInvisibleColors();
    update();
}

void EditorTextView::applyInvisibleColors()
{
    const Platform::TextStorage* storage = textStorage().get();
    if (!storage || storage->isEmpty())
        return;
    layoutManager().clearOverlays(EditorOverlayLayer::invisibles);
    update();
    if (!showsInvisibles)
        return;
    std::vector<TextRange> scans{TextRange{0, storage->length()}};
    if (storage->length() > invisiblesWholeTextLimit) {
        scans = {visibleCharacterRange(invisibleColourMargin)};
        // A long line in sight: only the columns shown of each line, with the margin.
        if (scans.front().length > invisiblesWholeTextLimit) {
            scans.clear();
            const QPointF origin = textContainerOrigin();
            const QRectF container = QRectF(rect()).translated(-origin);
            Platform::LayoutManager& layout = layoutManager();
            for (qsizetype line = layout.lineForY(container.top()); line <= layout.lineForY(container.bottom()); ++line) {
                const QRectF lineRect = layout.lineRect(line);
                const qreal top = qMax(lineRect.top(), container.top()) + 1;
                const qreal bottom = qMin(lineRect.bottom(), container.bottom()) - 1;
                const qsizetype from = layout.characterIndexForPoint(QPointF(container.left(), top));
                const qsizetype to = layout.characterIndexForPoint(QPointF(container.right(), bottom));
                scans.push_back(TextRange::fromBounds(from - invisibleColourMargin, to + invisibleColourMargin)
                                    .intersected(storage->lineRange(line)));
            }
        }
    }
    InvisiblesPainter::colourRuns(layoutManager(), *storage, scans, invisibleColor, EditorOverlayLayer::invisibles);
}

void EditorTextView::applyInvisibleColors(TextRange edited)
{
    const Platform::TextStorage* storage = textStorage().get();
    if (!storage || storage->length() > invisiblesWholeTextLimit) {
        applyInvisibleColors();
        return;
    }
    // Dots and their colours change only on the edited lines.
    if (!showsInvisibles)
        return;
    edited = edited.clampedTo(storage->length());
    updateLinesOf(edited);
    InvisiblesPainter::colourRuns(layoutManager(), *storage, {edited}, invisibleColor, EditorOverlayLayer::invisibles,
                                  edited);
}

void EditorTextView::updateLinesOf(TextRange range)
{
    const Platform::TextStorage* storage = textStorage().get();
    if (!storage) {
        update();
        return;
    }
    range = range.clampedTo(storage->length());
    Platform::LayoutManager& layout = layoutManager();
    const qsizetype first = storage->lineForOffset(range.location);
    const qsizetype last = storage->lineForOffset(range.end());
    const qreal y = textContainerOrigin().y();
    const qreal top = layout.yForLine(first) + y;
    const qreal bottom = layout.yForLine(last) + layout.heightOfLine(last) + y;
    update(QRectF(0, top, width(), bottom - top).toAlignedRect().adjusted(0, -1, 0, 1));
}

std::vector<TextRange> EditorTextView::overlayRanges(int layer, bool withUnderlineOnly) const
{
    std::vector<TextRange> ranges;
    for (const Platform::Overlay& overlay : layoutManager().overlays(layer)) {
        if (!withUnderlineOnly || overlay.style.underline != Platform::UnderlineStyle::None)
            ranges.push_back(overlay.range);
    }
    return ranges;
}

std::vector<TextRange> EditorTextView::lastInvisibleRanges() const
{
    return overlayRanges(EditorOverlayLayer::invisibles);
}

std::vector<TextRange> EditorTextView::lastInvisibleTabRanges() const
{
    return overlayRanges(EditorOverlayLayer::invisibles, true);
}

// ---- bracket pair

void EditorTextView::applyBracketHighlight()
{
    // Every pass makes a search still running for an earlier one give up.
    const quint64 generation = ++*m_bracketSearch;
    const Platform::TextStorage* storage = textStorage().get();
    if (!storage)
        return;
    if (!layoutManager().overlays(EditorOverlayLayer::brackets).empty()) {
        layoutManager().clearOverlays(EditorOverlayLayer::brackets);
        update();
    }
    if (storage->isEmpty() || !selectedRange().isEmpty())
        return;
    const Platform::TextSnapshot snapshot = storage->snapshot();
    const qsizetype caret = insertionPoint();
    const BracketPair::Search near = BracketPair::atCaretWithin(snapshot.rope(), caret, bracketScanOnTheSpot);
    if (near.complete) {
        if (near.pair)
            highlightBracketPair(near.pair->opening, near.pair->closing);
        return;
    }
    // A partner farther away (or none: an unmatched bracket in a big text) is
    // looked for on the snapshot off the interface thread; the answer counts
    // only if neither the text nor the caret moved meanwhile. The pool thread
    // holds the snapshot and a weak reference only: a document closed meanwhile
    // loses its storage on the interface thread, as everything else it owns.
    Platform::Dispatch::globalAsync([snapshot, caret, storage = std::weak_ptr(textStorage()), generation,
                                     latest = m_bracketSearch, view = QPointer<EditorTextView>(this)] {
        const std::optional<BracketPair::Pair> pair = BracketPair::atCaret(
            snapshot.rope(), caret, [&] { return latest->load(std::memory_order_relaxed) != generation; });
        if (!pair)
            return;
        Platform::Dispatch::mainAsync([pair, caret, storage, revision = snapshot.revision(), view] {
            const std::shared_ptr<Platform::TextStorage> shown = storage.lock();
            if (view && shown && view->textStorage() == shown && shown->revision() == revision
                && view->selectedRange() == TextRange{caret, 0})
                view->highlightBracketPair(pair->opening, pair->closing);
        });
    });
}

void EditorTextView::highlightBracketPair(qsizetype opening, qsizetype closing)
{
    Platform::OverlayStyle style;
    style.underline = Platform::UnderlineStyle::Thick;
    style.underlineColor = bracketColor;
    layoutManager().addOverlay(EditorOverlayLayer::brackets, TextRange{opening, 1}, style);
    layoutManager().addOverlay(EditorOverlayLayer::brackets, TextRange{closing, 1}, style);
    update();
}

std::vector<TextRange> EditorTextView::lastBracketRanges() const
{
    return overlayRanges(EditorOverlayLayer::brackets);
}

// ---- extra-selection backgrounds

void EditorTextView::paintExtraSelectionHighlights()
{
    const Platform::TextStorage* storage = textStorage().get();
    if (!storage)
        return;
    removeExtraSelectionHighlights();
    const std::vector<TextRange> selections = extraSelections();
    if (selections.empty())
        return;
    Platform::OverlayStyle style;
    style.background = selectionColor().isValid() ? selectionColor() : SystemColors::selectedTextBackground();
    for (const TextRange& range : selections) {
        if (range.isValid() && range.end() <= storage->length())
            layoutManager().addOverlay(EditorOverlayLayer::extraSelections, range, style);
    }
    update();
}

void EditorTextView::removeExtraSelectionHighlights()
{
    if (layoutManager().overlays(EditorOverlayLayer::extraSelections).empty())
        return;
    layoutManager().clearOverlays(EditorOverlayLayer::extraSelections);
    update();
}

std::vector<TextRange> EditorTextView::extraSelectionHighlights() const
{
    return overlayRanges(EditorOverlayLayer::extraSelections);
}
