#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// How the lines of a file end. Text inside a document always ends its lines with
// LF; the file's own choice is remembered and restored on writing.
enum class LineEnding { lf, crlf, cr };

inline constexpr std::array<LineEnding, 3> allLineEndings{LineEnding::lf, LineEnding::crlf, LineEnding::cr};

QString rawValue(LineEnding ending);  // "lf", "crlf", "cr"
std::optional<LineEnding> lineEndingFromRawValue(QStringView raw);  // exact, lower case only
QStringView lineSeparator(LineEnding ending);

// The line ending of decoded text before normalisation: one CR LF anywhere makes
// it crlf, else a lone CR makes it cr, else lf.
LineEnding detectLineEnding(QStringView text);

// Detects the line ending as above, then replaces every CR LF by LF and every
// remaining CR by LF, in place and in one pass.
LineEnding detectAndNormalizeLineEndings(QString& text);

// The pass of detectAndNormalizeLineEndings over text held elsewhere, in place.
struct NormalizedLineEnds {
    qsizetype length = 0;  // of the text after the pass
    bool sawCR = false;
    bool sawCRLF = false;
};
NormalizedLineEnds normalizeLineEndingsInPlace(QChar* text, qsizetype length);

// The text with every LF replaced by the separator of the ending.
QString applyingLineEnding(const QString& text, LineEnding ending);
