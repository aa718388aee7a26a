#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <vector>

// The character tests and text services the compare engine needs, with ASCII
// fast paths so plain source files never reach the full Unicode machinery.
namespace UnicodeText {

bool isAscii(QStringView text);
bool isAscii(QLatin1StringView text);

// The Unicode White_Space property (tab to carriage return, space, next line,
// no-break space, the other space separators, line and paragraph separators).
bool isWhiteSpace(char32_t scalar);
// The platform's narrower whitespace set: tab and the space separators (Zs).
bool isSpaceOrTab(char32_t scalar);
// Letters, marks and numbers (the alphanumeric set).
bool isAlphanumeric(char32_t scalar);

// The first scalar at `position` (a lone surrogate stands for itself).
char32_t scalarAt(QStringView text, qsizetype position);

// The ends of the composed character sequences (extended grapheme clusters) of
// `text`, ascending, the last being text.size(); empty for an empty text.
std::vector<qsizetype> composedSequenceEnds(QStringView text);

// The canonical composition (NFC) of `text`: canonically equivalent texts give
// the same key. ASCII and already composed texts come back unchanged.
QString canonicalKey(QString text);

bool canonicallyEqual(QStringView a, QStringView b);

} // namespace UnicodeText
