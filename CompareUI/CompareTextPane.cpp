/*
 * Builds the pane's widgets and keeps the code view, the line numbers and the scrollers in step
 * with the pane's document. Text goes from the document through installText() into the view;
 * noteShownDisplay() then copies the row map and row ranges that belong to it, and caret positions
 * are read against that copy. Size flows from measureContentWidth() through updateDocumentSize()
 * to the scrollers, whose movements come back through scrollClipTo(). m_isProgrammatic marks text
 * changes made by the pane itself, and a cached content width of 0 asks for a new measurement.
 */
#include "CompareTextPane.h"

#include "CompareCodeTextView.h"
#include "CompareTextPaneDelegate.h"

#include <QScopedValueRollback>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Row height = font height × multiple, rounded up by the layout: aim just
// under the row so that rounding lands on it exactly.
qreal lineHeightMultiple(const QFont& font, qreal rowHeight)
{
    // For rows of 20 and a font height of 16 the multiple is 19.999 / 16, so the layout gets
    // 19.999 and rounds it up to 20; aiming at 20 exactly could land a hair above and round to 21.
    // The lower bound of 1 keeps the division defined.
    const qreal fontHeight = std::max<qreal>(1, QFontMetricsF(font).height());
    return (rowHeight - 0.001) / fontHeight;
}

} // namespace

CompareTextPane::CompareTextPane(DiffSide side, const CompareTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
    , m_theme(theme)
{
    // The widgets must exist first: applyTheme() uses them without checking.
    build();
    applyTheme();
}

CompareTextPane::~CompareTextPane()
{
    cancelBurstEnd();
    // The view is a child widget, destroyed by the QWidget base after this class's members are
    // gone, so its way back to the pane is cut here.
    if (m_codeView)
        m_codeView->pane = nullptr;
}

Platform::TextView* CompareTextPane::textView() const
{
    return m_codeView;
}

void CompareTextPane::build()
{
    m_lineNumberView = new CompareLineNumberView(this);
    m_lineNumberView->theme = m_theme;

    m_codeView = new CompareCodeTextView(this);
    m_codeView->pane = this;
    m_codeView->resize(600, 400);
    m_codeView->setEditable(true);
    m_codeView->setUndoManager(nullptr);  // undo is the document's
    m_codeView->setWordWrap(false);
    m_codeView->setTextContainerInset(QSizeF(horizontalInset, verticalInset));
    m_codeView->installEventFilter(this);
    // Remembers the latest change that did not come from the pane; text installed under
    // m_isProgrammatic must not pass for typing.
    connect(m_codeView->textStorage().get(), &Platform::TextStorage::textChanged, this,
            [this](const Platform::TextChange& change) {
                if (!m_isProgrammatic)
                    m_lastChange = change;
            });

    m_verticalScroller = new QScrollBar(Qt::Vertical, this);
    m_horizontalScroller = new QScrollBar(Qt::Horizontal, this);
    m_corner = new QWidget(this);
    for (QScrollBar* scroller : {m_verticalScroller, m_horizontalScroller}) {
        scroller->setVisible(false);
        // Both scrollers share this handler and it passes both values, so moving one keeps the
        // other axis at its scroller's position. updateScrollers() blocks these signals while it
        // writes the values.
        connect(scroller, &QScrollBar::valueChanged, this, [this] {
            if (!m_codeView)
                return;
            scrollClipTo(QPointF(m_horizontalScroller->value(), m_verticalScroller->value()));
        });
    }
    m_corner->setVisible(false);

    auto* scrollArea = new QGridLayout;
    scrollArea->setContentsMargins(0, 0, 0, 0);
    scrollArea->setSpacing(0);
    scrollArea->addWidget(m_codeView, 0, 0);
    scrollArea->addWidget(m_verticalScroller, 0, 1);
    scrollArea->addWidget(m_horizontalScroller, 1, 0);
    scrollArea->addWidget(m_corner, 1, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_lineNumberView);
    layout->addLayout(scrollArea, 1);
}

// ---------------------------------------------------------------- theme

void CompareTextPane::setTheme(const CompareTheme& theme)
{
    m_theme = theme;
    applyTheme();
}

void CompareTextPane::applyTheme()
{
    // The scrollers sit on the editor background, in the palette's lightness.
    QPalette palette = m_corner->palette();
    palette.setColor(QPalette::Window, m_theme.editorBackground);
    palette.setColor(QPalette::Base, m_theme.editorBackground);
    palette.setColor(QPalette::Button, m_theme.isDark ? m_theme.separator : m_theme.lineNumberBackground);
    palette.setColor(QPalette::Mid, m_theme.separator);
    m_corner->setPalette(palette);
    m_corner->setAutoFillBackground(true);
    m_verticalScroller->setPalette(palette);
    m_horizontalScroller->setPalette(palette);
    // Comes before the width is measured again below, because measureContentWidth() uses the font
    // the code view has by then.
    applyTextAttributes();
    m_cachedContentWidth = 0;
    m_lineNumberView->theme = m_theme;
    m_lineNumberView->rowHeight = rowHeight();
    recomputeRowStyles();
    refreshTemporaryHighlights();
    updateDocumentSize();
    m_lineNumberView->update();
    update();
    m_codeView->update();
}

void CompareTextPane::applyTextAttributes()
{
    // The text carries no attributes of its own: font, colours and row height
    // are the view's, for the whole text.
    m_codeView->setBackgroundColor(m_theme.editorBackground);
    m_codeView->setTextColor(m_theme.editorText);
    m_codeView->setInsertionPointColor(m_theme.textPrimary);
    m_codeView->setSelectionColor(m_theme.selectionBackground);
    m_codeView->setFont(m_theme.editorFont);
    // The multiple is worked out from the layout's own font, so this has to follow setFont().
    m_codeView->setLineHeightMultiple(lineHeightMultiple(m_codeView->layoutManager().font(), rowHeight()));
}

// ---------------------------------------------------------------- content

void CompareTextPane::load(const CompareFile& file)
{
    cancelBurstEnd();
    resetSearch();
    m_document.load(file);
    installText(m_document.displayText(), std::nullopt);
    // The text was installed just above, so this call skips the comparison and brings numbers,
    // colours and sizes up to date.
    syncFromDocument(false);
    // scrollClipTo() runs the scroll-change step itself when it moves the view; if the view was
    // already at the top left, the step is run here, so it happens once either way.
    if (!scrollClipTo(QPointF(0, 0)))
        scrollDidChange();
}

void CompareTextPane::loadAwaitingAlignment(CompareFile file)
{
    clear();
    m_document.loadForAlignment(std::move(file));
    // Set after clear(), which resets the flag. While it is set, syncFromDocument() installs the
    // text even when called without `replaceText`.
    m_awaitingAlignment = true;
    if (!scrollClipTo(QPointF(0, 0)))
        scrollDidChange();
}

void CompareTextPane::clear()
{
    m_awaitingAlignment = false;
    cancelBurstEnd();
    clearTemporaryAttributes();
    m_document.clear();
    {
        const QScopedValueRollback programmatic(m_isProgrammatic, true);
        m_codeView->setString(QString());
    }
    // Follows both the document's clear and the emptied view, so the remembered rows match the
    // empty text.
    noteShownDisplay();
    m_lineNumberView->numbers = {std::nullopt};
    m_lineNumberView->backgrounds.clear();
    m_lineNumberView->hunkBars.clear();
    m_rowColors.clear();
    m_lineNumberColors.clear();
    m_hunkBlocks.clear();
    m_cachedContentWidth = 0;
    resetSearch();
    updateDocumentSize();
    m_lineNumberView->update();
    m_codeView->update();
}

bool CompareTextPane::syncFromDocument(bool replaceText)
{
    // Lengths first: the view builds its whole string only to be compared.
    const QString& shown = m_document.displayText();
    // The cursor is read while the remembered rows still describe the old text; installText()
    // replaces them.
    if (m_awaitingAlignment
        || (replaceText && (m_codeView->textStorage()->length() != shown.size() || m_codeView->string() != shown)))
        installText(m_document.displayText(), cursorSourcePosition());
    // Also needed when no text was installed: the row map is taken over even if the display text
    // stayed the same.
    noteShownDisplay();
    m_cachedContentWidth = 0;
    std::vector<std::optional<qsizetype>> numbers;
    numbers.reserve(m_document.rowMap().size());
    // Source lines count from 0 and are shown from 1; a row map of 0, none, 1 gives the numbers 1,
    // none, 2.
    for (const auto& line : m_document.rowMap())
        numbers.push_back(line ? std::optional<qsizetype>(*line + 1) : std::nullopt);
    m_lineNumberView->numbers = std::move(numbers);
    m_lineNumberView->rowHeight = rowHeight();
    recomputeRowStyles();
    refreshTemporaryHighlights();
    m_lineNumberView->update();
    m_codeView->update();
    updateDocumentSize();
    return true;
}

void CompareTextPane::installText(const QString& text, const std::optional<SourceCursor>& restoreCursor)
{
    // Read before the text is replaced, since the old position is to be restored at the end.
    const QPointF origin(m_codeView->horizontalOffset(), m_codeView->contentOffset());
    {
        const QScopedValueRollback programmatic(m_isProgrammatic, true);
        m_codeView->setString(text);
        m_awaitingAlignment = false;
        applyTextAttributes();
    }
    noteShownDisplay();
    // The content is measured again for the new text before the visible area
    // is put back, so that it is not clamped to the old text's size.
    m_cachedContentWidth = 0;
    updateDocumentSize();
    // applyCursor() scrolls to x = 0, so the saved origin is applied after it to bring back the
    // horizontal position as well.
    if (restoreCursor)
        applyCursor(*restoreCursor);
    if (!scrollClipTo(origin))
        scrollDidChange();
}

void CompareTextPane::noteShownDisplay()
{
    m_shownRowMap = m_document.rowMap();
    m_shownLineRanges = m_document.lineRanges();
}

UnitRange CompareTextPane::shownRow(qsizetype row) const
{
    return row >= 0 && row < qsizetype(m_shownLineRanges.size()) ? m_shownLineRanges[std::size_t(row)] : UnitRange{};
}

qsizetype CompareTextPane::rowIndex(qsizetype forPosition) const
{
    const auto& ranges = m_shownLineRanges;
    if (ranges.empty())
        return 0;
    if (forPosition >= m_codeView->textStorage()->length())
        return qsizetype(ranges.size()) - 1;
    // Finds the first row that starts after the position; the row before it holds the position.
    // With rows starting at 0, 6 and 7, position 6 stops at index 2 and gives row 1. The ranges
    // must be in ascending order.
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), forPosition,
                                        [](qsizetype position, const UnitRange& range) {
                                            return position < range.location;
                                        });
    return std::max<qsizetype>(0, qsizetype(after - ranges.begin()) - 1);
}

CompareTextPane::SourceCursor CompareTextPane::cursorSourcePosition() const
{
    // A selection counts by its start, limited to the text's length. A caret at 9 in a row that
    // starts at 7 has column 2.
    const qsizetype caret = std::min(m_codeView->selectedRange().location, m_codeView->textStorage()->length());
    const qsizetype row = rowIndex(caret);
    const auto source = row < qsizetype(m_shownRowMap.size()) ? m_shownRowMap[std::size_t(row)] : std::nullopt;
    return SourceCursor{source, row, std::max<qsizetype>(caret - shownRow(row).location, 0),
                        m_codeView->contentOffset()};
}

void CompareTextPane::applyCursor(const SourceCursor& cursor)
{
    const auto& ranges = m_document.lineRanges();
    if (ranges.empty())
        return;
    qsizetype row = cursor.displayRow;
    if (cursor.sourceLine) {
        if (const auto shown = m_document.displayRow(*cursor.sourceLine))
            row = *shown;
    }
    row = std::clamp<qsizetype>(row, 0, qsizetype(ranges.size()) - 1);
    const UnitRange range = ranges[std::size_t(row)];
    // The row may have become shorter; the caret then goes to its end instead of into the next
    // row.
    const qsizetype column = std::min(cursor.column, range.length);
    m_codeView->setSelectedRange(Platform::TextRange{range.location + column, 0});
    scrollClipTo(QPointF(0, std::max<qreal>(cursor.scrollY, 0)));
}

// ---------------------------------------------------------------- geometry

QSizeF CompareTextPane::viewportSize() const
{
    return QSizeF(m_codeView->width(), m_codeView->height());
}

qreal CompareTextPane::measureContentWidth() const
{
    // The widest of the five longest lines stands for the whole text: measuring
    // every line of a large file on each change costs too much.
    const std::vector<UnitRange>& lines = m_document.lineRanges();
    std::vector<qsizetype> longest;  // indices, longest first
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const qsizetype length = lines[std::size_t(i)].length;
        // Once five lines are held, one no longer than the shortest of them cannot enter, so ties
        // keep the earlier line.
        if (longest.size() == 5 && length <= lines[std::size_t(longest.back())].length)
            continue;
        // Inserting before the first shorter entry keeps the list sorted: lengths 3, 9, 5 leave
        // the indices 1, 2, 0.
        auto at = std::find_if(longest.begin(), longest.end(),
                               [&](qsizetype other) { return lines[std::size_t(other)].length < length; });
        longest.insert(at, i);
        if (longest.size() > 5)
            longest.pop_back();
    }
    const QFontMetricsF metrics(m_codeView->layoutManager().font());
    qreal widest = 0;
    for (qsizetype index : longest)
        widest = std::max(widest, metrics.horizontalAdvance(m_document.displayLine(index).toString()));
    // Adds both insets and 16 pixels of room at the end, 32 in all, so a measured width is never
    // the 0 that stands for "not measured".
    return widest + 2 * horizontalInset + 16;
}

void CompareTextPane::updateDocumentSize()
{
    const QSizeF visible = viewportSize();
    // Without a visible area nothing is measured; a cached width of 0 stays pending until a later
    // call.
    if (visible.width() <= 0 || visible.height() <= 0)
        return;
    if (m_cachedContentWidth == 0)
        m_cachedContentWidth = measureContentWidth();
    const qreal rows = std::max<qsizetype>(m_document.displayLineCount(), 1);
    // The content is at least as large as the visible area. For 100 rows the height is 20 × 100 +
    // 12 + 4 = 2016, and an empty document counts as one row.
    const QSizeF size(std::ceil(std::max(m_cachedContentWidth, visible.width())),
                      std::ceil(std::max(visible.height(), rowHeight() * rows + 2 * verticalInset + 4)));
    // Differences of up to one pixel are ignored, so rounding does not keep changing the size.
    if (std::abs(size.width() - m_contentSize.width()) > 1 || std::abs(size.height() - m_contentSize.height()) > 1)
        m_contentSize = size;
    // Runs even if the content size stayed the same, because the visible area may have changed.
    updateScrollers();
    // Content that shrank under the visible area pulls it back inside.
    const qreal maxX = std::max<qreal>(0, m_contentSize.width() - visible.width());
    const qreal maxY = std::max<qreal>(0, m_contentSize.height() - visible.height());
    if (m_codeView->horizontalOffset() > maxX || m_codeView->contentOffset() > maxY)
        scrollClipTo(QPointF(m_codeView->horizontalOffset(), m_codeView->contentOffset()));
}

void CompareTextPane::updateScrollers()
{
    const QSizeF visible = viewportSize();
    // The range ends where the last content meets the bottom edge: 2016 pixels of content in a
    // view of 400 give 0 to 1616.
    const int maxY = int(std::max<qreal>(0, std::ceil(m_contentSize.height() - visible.height())));
    const int maxX = int(std::max<qreal>(0, std::ceil(m_contentSize.width() - visible.width())));
    // Scroller values are whole numbers. Without the blockers, setting the value for an offset of
    // 10.4 would send 10 back through the handler and move the view.
    const QSignalBlocker blockVertical(m_verticalScroller);
    const QSignalBlocker blockHorizontal(m_horizontalScroller);
    m_verticalScroller->setRange(0, maxY);
    m_verticalScroller->setPageStep(std::max(1, int(visible.height())));
    m_verticalScroller->setSingleStep(int(rowHeight()));
    m_verticalScroller->setValue(int(std::round(m_codeView->contentOffset())));
    m_horizontalScroller->setRange(0, maxX);
    m_horizontalScroller->setPageStep(std::max(1, int(visible.width())));
    m_horizontalScroller->setSingleStep(int(rowHeight()));
    m_horizontalScroller->setValue(int(std::round(m_codeView->horizontalOffset())));
    // Scrollers show only when there is something to scroll to.
    m_verticalScroller->setVisible(maxY > 0);
    m_horizontalScroller->setVisible(maxX > 0);
    m_corner->setVisible(maxY > 0 && maxX > 0);
}

void CompareTextPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateDocumentSize();
}

bool CompareTextPane::eventFilter(QObject* watched, QEvent* event)
{
    // The code view can change size while the pane does not, as when a scroller appears, so its
    // own resizes are watched. The content size is updated first because scrolling is clamped to
    // it.
    if (watched == m_codeView && event->type() == QEvent::Resize) {
        updateDocumentSize();
        // A larger view may leave the visible area past the content's end.
        scrollClipTo(QPointF(m_codeView->horizontalOffset(), m_codeView->contentOffset()));
    }
    return QWidget::eventFilter(watched, event);
}
