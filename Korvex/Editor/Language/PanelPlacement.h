#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

class QWidget;

// Where the language panels open beside the caret, in screen coordinates with
// the origin at the top left. `anchor` is the caret's rectangle on the screen,
// `available` the usable area of the screen holding it (none: no screen, the
// first guess stands). Widget-free apart from the two helpers at the end.
namespace PanelPlacement {

// The result list: below the anchor, above it when it would leave the screen,
// kept 8 points inside the area on every side.
QRectF listFrame(const QRectF& anchor, const QRectF& available, QSizeF size = {520, 320});
// The hover text: right of the anchor with its top at the anchor's, on the left
// when it does not fit, then kept 8 points inside the area.
QRectF hoverFrame(const QRectF& anchor, const QRectF& available, qreal height);
// The completion list: 4 points below the anchor, above it when it does not fit.
QRectF completionFrame(const QRectF& anchor, const QRectF& available, QSizeF size);

// The hover panel's height for a text: measured in the 11.5-point fixed font at
// most 440 wide, plus 40, within 70 … 300.
qreal hoverHeight(const QString& text);
// The hover text without code-fence markers, trimmed.
QString hoverDisplayText(const QString& text);
// The completion panel's width for its rows' texts: the widest + 40, within 260 … 560.
qreal completionWidth(const QStringList& rowTexts);
// Its height for `count` rows of 22 points: + 12, within 60 … 320.
qreal completionHeight(qsizetype count);

// A rectangle of `view` (its own coordinates) on the screen, and the available
// area of the screen that holds its centre.
QRectF toScreen(const QWidget* view, const QRectF& rect);
QRectF availableArea(const QWidget* view, const QRectF& screenRect);

} // namespace PanelPlacement
