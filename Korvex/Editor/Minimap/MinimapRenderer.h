#pragma once

#include <QImage>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <QtGui/qrgb.h>

#include <Platform/Text/Storage/TextSnapshot.h>

#include <optional>

// Draws the minimap's picture of a text: a row of short strokes per non-blank
// line, one for each of its words, indented like the line, coloured by a quick
// guess of what the line holds; where lines share a pixel row, the first
// non-blank one is drawn, and no two drawn rows touch: a row of background lies
// between them, as between the editor's lines. Pure: no view, no settings; safe
// on any thread.
namespace MinimapRenderer {

enum class LineKind { plain, comment, string, keyword, type, number };

// The colours of the picture, from a theme's colour table (key -> hex text);
// a missing or unreadable entry takes the desktop colour of its role.
struct Palette {
    QRgb background, plain, comment, string, keyword, type, number;
    static Palette fromTheme(const QMap<QString, QString>& colors);
    // Every kind in the text colour: the picture of a text the editor does not colour.
    Palette uncoloured() const;
    QRgb color(LineKind kind) const;
};

// Texts longer than this many UTF-16 units are scanned as UTF-8 bytes.
constexpr qsizetype lineRendererLimit = 1000000;

// The picture at `size` (one pixel per point); none for an empty text. Picks
// the byte renderer above lineRendererLimit.
std::optional<QImage> render(const Platform::TextSnapshot& text, const Palette& palette, QSizeF size);
// The line renderer on UTF-16 lines and the byte renderer on UTF-8 bytes. Lines
// end at LF only, in both. The line renderer reads only the lines it looks at,
// straight from the snapshot's chunks, and jumps over the rest by its line
// index: its work follows the rows of the picture, not the length of the text.
std::optional<QImage> renderLines(const Platform::TextSnapshot& text, const Palette& palette, QSizeF size);
std::optional<QImage> renderBytes(const QByteArray& utf8, const Palette& palette, QSizeF size);

// The guesses of the two renderers for one line (exposed for their tests).
LineKind lineKind(QStringView trimmedSample);
LineKind byteLineKind(const char* window, qsizetype length);

} // namespace MinimapRenderer
