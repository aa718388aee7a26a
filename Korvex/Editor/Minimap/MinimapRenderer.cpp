#include "MinimapRenderer.h"

#include <Korvex/Editor/SystemColors.h>

#include <Korvex/Appearance/HexColor.h>

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace MinimapRenderer {

namespace {

QRgb opaque(const QColor& color)
{
    const QColor srgb = color.toRgb();
    if (!srgb.isValid())
        return qRgb(200, 200, 200);
    const auto channel = [](float value) { return int(std::clamp(value, 0.0f, 1.0f) * 255); };
    return qRgb(channel(srgb.redF()), channel(srgb.greenF()), channel(srgb.blueF()));
}

QRgb lookUp(const QMap<QString, QString>& colors, const char* key, const QColor& fallback)
{
    const auto entry = colors.constFind(QLatin1String(key));
    if (entry != colors.cend())
        if (const auto parsed = colorFromHex(*entry))
            return opaque(*parsed);
    return opaque(fallback);
}

// The bitmap both renderers draw into: background everywhere, then the words
// of each drawn line as runs of pixels.
class Canvas {
public:
    Canvas(const Palette& palette, QSizeF size, qsizetype lineCount)
        : m_width(std::max(int(size.width()), 1)), m_height(std::max(int(size.height()), 1)),
          m_image(m_width, m_height, QImage::Format_RGBA8888_Premultiplied),
          m_step(std::min(double(m_height) / double(lineCount), 3.0))
    {
        m_image.fill(QColor::fromRgb(palette.background));
    }

    // Where several lines share a row, the first that draws stands for them:
    // drawing them all over each other turned a long text into a solid block.
    // And as the editor leaves room between its lines, a drawn row always has
    // a row of background above it: a long text whose lines all look alike (a
    // log) shows as lines of text, not as one block, however many share a row.
    bool takesLine(qsizetype lineIndex) const { return rowOf(lineIndex) > m_lastDrawnRow + 1; }

    // The first line from `lineIndex` on that takes its row (`lineCount` when
    // none does): rows never go up as lines go down.
    qsizetype firstLineTaken(qsizetype lineIndex, qsizetype lineCount) const
    {
        qsizetype low = lineIndex;
        qsizetype high = lineCount;
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (takesLine(middle))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    }

    // The line's words, each as long as it is, from its first non-blank column
    // `indent` up to `columns`; `blank(column)` tells the gaps. Drawing the
    // gaps keeps a text's shape where every line is long: a log whose lines
    // all reach the edge showed as one solid block when each was one stroke.
    template <typename Blank>
    void drawLine(qsizetype lineIndex, qsizetype indent, qsizetype columns, Blank blank, QRgb color)
    {
        if (!takesLine(lineIndex))
            return;
        const int y = rowOf(lineIndex);
        m_lastDrawnRow = y;
        uchar* row = m_image.scanLine(y);
        const std::array<uchar, 4> pixel = {uchar(qRed(color)), uchar(qGreen(color)), uchar(qBlue(color)), 255};
        for (qsizetype column = indent; column < columns;) {
            if (blank(column)) {
                ++column;
                continue;
            }
            qsizetype end = column + 1;
            while (end < columns && !blank(end))
                ++end;
            const qint64 x0 = std::min<qint64>(xOf(indent, column), m_width - 1);
            const qint64 x1 = std::max(xOf(indent, end), x0 + 1);
            for (qint64 x = x0; x < std::min<qint64>(x1, m_width); ++x)
                std::memcpy(row + x * 4, pixel.data(), 4);
            column = end;
        }
    }

    QImage take() { return std::move(m_image); }

private:
    int rowOf(qsizetype lineIndex) const
    {
        return int(std::clamp<qint64>(qint64(std::trunc(double(lineIndex) * m_step)), 0, m_height - 1));
    }
    // The indent is drawn narrower than the text after it.
    qint64 xOf(qsizetype indent, qsizetype column) const
    {
        return std::min<qint64>(qint64(indent) * m_width / 120 + qint64(column - indent) * m_width / 90, m_width);
    }

    int m_width;
    int m_height;
    QImage m_image;
    double m_step;
    int m_lastDrawnRow = -2;
};

bool isHorizontalSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

Palette Palette::fromTheme(const QMap<QString, QString>& colors)
{
    const QPalette system = QGuiApplication::palette();
    return {lookUp(colors, "background", system.color(QPalette::Base)),
            lookUp(colors, "foreground", system.color(QPalette::Text)),
            lookUp(colors, "comment", SystemColors::green()),
            lookUp(colors, "string", SystemColors::orange()),
            lookUp(colors, "keyword", SystemColors::blue()),
            lookUp(colors, "type", SystemColors::teal()),
            lookUp(colors, "number", SystemColors::purple())};
}

Palette Palette::uncoloured() const
{
    return {background, plain, plain, plain, plain, plain, plain};
}

QRgb Palette::color(LineKind kind) const
{
    switch (kind) {
    case LineKind::comment: return comment;
    case LineKind::string: return string;
    case LineKind::keyword: return keyword;
    case LineKind::type: return type;
    case LineKind::number: return number;
    case LineKind::plain: break;
    }
    return plain;
}

LineKind lineKind(QStringView trimmed)
{
    const QString lower = trimmed.toString().toLower();
    for (const char* mark : {"//", "#", "--", "/*", "*", "<!--"})
        if (lower.startsWith(QLatin1String(mark)))
            return LineKind::comment;
    if (trimmed.contains(u'"') || trimmed.contains(u'\''))
        return LineKind::string;
    for (const char* word : {"func ", "function ", "class ", "def ", "let ", "var ", "return ", "if ", "else ",
                             "for ", "while ", "import "})
        if (lower.contains(QLatin1String(word)))
            return LineKind::keyword;
    if (!trimmed.isEmpty() && trimmed.front().isUpper())
        return LineKind::type;
    if (std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); }))
        return LineKind::number;
    return LineKind::plain;
}

LineKind byteLineKind(const char* window, qsizetype length)
{
    const char c = window[0];
    const char next = length > 1 ? window[1] : 0;
    if (c == '#' || c == '*' || ((c == '-' || c == '/') && next == c) || (c == '<' && length >= 4 && next == '!'))
        return LineKind::comment;
    if (std::memchr(window, '"', size_t(length)) || std::memchr(window, '\'', size_t(length)))
        return LineKind::string;
    if (c >= 'A' && c <= 'Z')
        return LineKind::type;
    if (c >= '0' && c <= '9')
        return LineKind::number;
    char word[10];
    qsizetype wordLength = 0;
    bool tooLong = false;
    for (qsizetype i = 0; i < length; ++i) {
        const char b = window[i];
        const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
        if (!letter)
            break;
        if (wordLength == qsizetype(sizeof word)) {
            tooLong = true;
            break;
        }
        word[wordLength++] = char(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
    }
    if (!tooLong && wordLength > 0) {
        static const char* const keywords[] = {"func", "function", "class", "struct", "def", "let",
                                               "var", "return", "if", "else", "for", "while",
                                               "import", "const", "public", "private", "static", "package"};
        for (const char* keyword : keywords)
            if (qsizetype(std::strlen(keyword)) == wordLength && std::memcmp(keyword, word, size_t(wordLength)) == 0)
                return LineKind::keyword;
    }
    for (qsizetype i = 0; i < length; ++i)
        if (window[i] >= '0' && window[i] <= '9')
            return LineKind::number;
    return LineKind::plain;
}

std::optional<QImage> render(const Platform::TextSnapshot& text, const Palette& palette, QSizeF size)
{
    if (text.isEmpty())
        return std::nullopt;
    if (text.length() > lineRendererLimit)
        return renderBytes(text.text().toUtf8(), palette, size);
    return renderLines(text, palette, size);
}

std::optional<QImage> renderLines(const Platform::TextSnapshot& text, const Palette& palette, QSizeF size)
{
    if (text.isEmpty())
        return std::nullopt;
    constexpr qsizetype sampleLength = 100;
    const qsizetype length = text.length();
    const qsizetype lineCount = text.lineCount();
    Canvas canvas(palette, size, lineCount);
    Platform::TextRope::CharacterReader reader(text.rope());
    std::array<QChar, sampleLength> buffer;
    qsizetype lineIndex = 0;
    qsizetype start = 0;
    while (lineIndex < lineCount) {
        // The lines of a row already drawn, and of the row under it, are skipped unread.
        if (!canvas.takesLine(lineIndex)) {
            lineIndex = canvas.firstLineTaken(lineIndex, lineCount);
            start = text.lineStart(lineIndex);
            continue;
        }
        qsizetype sampled = 0;
        bool lineEnded = false;
        while (sampled < sampleLength && start + sampled < length) {
            const QChar c = reader.at(start + sampled);
            if (c == u'\n') {
                lineEnded = true;
                break;
            }
            buffer[std::size_t(sampled++)] = c;
        }
        const QStringView sample(buffer.data(), sampled);
        qsizetype first = 0;
        while (first < sample.size() && isHorizontalSpace(sample[first]))
            ++first;
        qsizetype last = sample.size();
        while (last > first && isHorizontalSpace(sample[last - 1]))
            --last;
        if (last > first)
            canvas.drawLine(lineIndex, first, last, [&](qsizetype i) { return isHorizontalSpace(sample[i]); },
                            palette.color(lineKind(sample.mid(first, last - first))));
        ++lineIndex;
        // A line longer than its sample is jumped over by the line index.
        start = lineEnded ? start + sampled + 1 : text.lineStart(lineIndex);
    }
    return canvas.take();
}

std::optional<QImage> renderBytes(const QByteArray& utf8, const Palette& palette, QSizeF size)
{
    if (utf8.isEmpty())
        return std::nullopt;
    const char* data = utf8.constData();
    const qsizetype total = utf8.size();
    Canvas canvas(palette, size, utf8.count('\n') + 1);
    qsizetype lineIndex = 0;
    qsizetype start = 0;
    while (start <= total) {
        const void* feed = std::memchr(data + start, '\n', size_t(total - start));
        const qsizetype end = feed ? static_cast<const char*>(feed) - data : total;
        qsizetype m = start;
        while (m < end && (data[m] == ' ' || data[m] == '\t'))
            ++m;
        if (m < end && canvas.takesLine(lineIndex)) {
            const qsizetype windowLength = std::min(m + 100, end) - m;
            canvas.drawLine(lineIndex, m - start, m - start + windowLength,
                            [&](qsizetype i) { return data[start + i] == ' ' || data[start + i] == '\t'; },
                            palette.color(byteLineKind(data + m, windowLength)));
        }
        ++lineIndex;
        start = end + 1;
    }
    return canvas.take();
}

} // namespace MinimapRenderer
