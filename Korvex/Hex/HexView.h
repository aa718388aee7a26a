#pragma once

#include "HexFileSource.h"

#include <QFont>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// The rows of a hex viewer: offset, sixteen bytes in hexadecimal and the same
// bytes as ASCII, under a fixed header band. The view keeps its own vertical
// scroll offset (a separate scroller follows it through onScrollChanged) and a
// byte selection with an anchor. It draws only the visible rows, reading just
// those bytes from its source on each paint, so the file's size does not matter.
class HexView : public QWidget {
    Q_OBJECT
public:
    // A half-open range of byte offsets; an empty one counts as no selection.
    struct ByteRange {
        quint64 lowerBound = 0;
        quint64 upperBound = 0;
        bool isEmpty() const { return upperBound <= lowerBound; }
        friend bool operator==(const ByteRange&, const ByteRange&) = default;
    };

    // Column positions for a source in a font, in pixels from the left edge.
    struct Metrics {
        double charWidth = 0;
        double offsetX = 10;
        double hexX = 0;
        double asciiX = 0;
        double hexCellWidth = 0;
        int offsetDigits = 8;
    };

    static constexpr double headerHeight = 22;
    static constexpr double rowHeight = 18;
    static constexpr int bytesPerRow = 16;

    explicit HexView(QWidget* parent = nullptr);

    const std::shared_ptr<HexFileSource>& source() const { return m_source; }
    // Also with the same source: clears the selection and its anchor, scrolls to
    // the top, then reports a scroll change and a selection change.
    void setSource(std::shared_ptr<HexFileSource> source);

    std::optional<ByteRange> selection;
    std::optional<quint64> selectionAnchor;
    // How far the rows are scrolled up under the header, in pixels.
    double scrollY = 0;
    std::function<void()> onScrollChanged;
    std::function<void()> onSelectionChanged;

    // The first byte of the topmost visible row.
    quint64 topByteOffset() const;
    quint64 rowCount() const;
    double contentHeight() const { return static_cast<double>(rowCount()) * rowHeight; }
    double maximumScrollOffset() const;
    double clampScrollOffset(double y) const;

    void scrollBy(double points);
    // Scrolls the byte's row into view (to the nearer edge) and selects that byte
    // alone; an offset past the end means the last byte.
    void reveal(quint64 byte);
    void selectAll();
    // Puts the selection on the clipboard as dump text; at most 1,000,000 bytes,
    // after telling the user when more are selected. Beeps when there is nothing
    // to copy or the bytes cannot be read.
    void copy();

    // The dump text of `bytes` starting at file offset `offset`: 16 bytes a line
    // of offset, hexadecimal and ASCII columns, no newline after the last line.
    static QString hexDump(quint64 offset, const QByteArray& bytes);
    static const std::array<QString, 256>& hexTable();
    static const std::array<QString, 256>& asciiTable();
    static QFont contentFont();
    static Metrics metrics(const HexFileSource* source, const QFont& font);

    // The byte under a point in view coordinates, none over the header or past
    // the last row.
    std::optional<quint64> byteIndex(QPointF point) const;

    static constexpr qint64 copyLimit = 1'000'000;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool hasBytes() const { return m_source && m_source->fileSize() > 0; }
    void drawHeader(QPainter& painter, const QColor& textColor) const;
    void moveSelection(qint64 step);
    void select(ByteRange range);
    void clickAt(QPointF point, bool extend, int clickCount);
    void setScrollOffset(double y);

    std::shared_ptr<HexFileSource> m_source;
};
