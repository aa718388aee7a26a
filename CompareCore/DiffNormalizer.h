#pragma once

#include "DiffOptions.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <type_traits>
#include <vector>

// Turns texts into lines and lines into the keys under which they are compared.
// The functions are stateless and callable from any thread; a KeyBuilder
// belongs to one caller at a time.
namespace DiffNormalizer {

// The lines of a text without their endings. CR LF and lone CR count as line
// feeds; a final line ending does not start another line, so "a\nb" and
// "a\nb\n" both give a, b, and "\n" gives one empty line. An empty text has no
// lines.
QStringList splitLines(const QString& text);
// The same split as views into a text that has only line feeds (see withLineFeeds).
std::vector<QStringView> lineViews(QStringView text);
// The text with CR LF and lone CR turned into line feeds; shares the text when it has none.
QString withLineFeeds(const QString& text);

// The lines joined with `lineEnding`, plus one more when `trailingNewline`;
// no lines give the empty text.
QString joinLines(const QStringList& lines, const QString& lineEnding, bool trailingNewline);

// The key of a line: whitespace handled by `options.whitespace`, then lower-cased
// when `options.ignoreCase`. Keys of canonically equivalent lines are equal
// (they are composed to NFC), so a precomposed and a decomposed accent match.
//  - none: the line as it is.
//  - all: every character whose first scalar is White_Space is removed.
//  - leadingTrailing: tab and space separators (Zs) trimmed from both ends only.
//  - amount: the runs between White_Space characters joined by one space.
QString comparisonKey(QStringView line, const DiffOptions& options);

// Makes the same keys one line after another without allocating for each, the
// way the engine needs them. A returned key is a view into the line or into the
// builder, valid until the builder's next call or until the line changes.
class KeyBuilder {
public:
    explicit KeyBuilder(const DiffOptions& options) : m_options(options) {}

    QStringView key(QStringView line);
    // The key of the line the Latin-1 text `line` decodes to, in Latin-1: the
    // key of a Latin-1 line never leaves Latin-1.
    QLatin1StringView key(QLatin1StringView line);

private:
    template <typename Unit>
    using KeyView = std::conditional_t<std::is_same_v<Unit, char>, QLatin1StringView, QStringView>;
    template <typename Unit>
    KeyView<Unit> asciiKey(const Unit* units, qsizetype size);
    template <typename Unit>
    Unit* buffer(qsizetype size);

    DiffOptions m_options;
    // Keys of short ASCII lines, most lines, in the builder itself: a builder
    // makes no small allocation between a long comparison's large buffers,
    // which would keep their memory from joining when they are freed.
    static constexpr qsizetype inlineUnits = 160;
    std::array<char16_t, inlineUnits> m_inlineUnits;
    std::array<char, inlineUnits> m_inlineBytes;
    // Keys of longer ASCII lines, grown to the longest line seen; UTF-16 and Latin-1.
    std::vector<char16_t> m_buffer;
    std::vector<char> m_bytes;
    QString m_text;                  // keys of other lines
    QString m_wide;                  // a Latin-1 line that is not ASCII, decoded
};

} // namespace DiffNormalizer
