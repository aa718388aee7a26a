#pragma once

#include <Korvex/Documents/LineEnding.h>

#include <QString>

namespace Platform {
class TextStorage;
}

// The text of the editor's status line, built from plain values so that it is
// the same whoever asks. Segments are joined by "   ·   ".
namespace StatusLine {

inline const QString separator = QStringLiteral("   \u00B7   ");

// 1-based line and column of an offset (clamped to the text), in UTF-16 units,
// read from the storage's line index.
struct CaretPosition {
    qsizetype line = 1;
    qsizetype column = 1;
};
CaretPosition caretPosition(const Platform::TextStorage& storage, qsizetype offset);

enum class GrammarState { other, downloading, failed };

struct Inputs {
    CaretPosition caret;
    qsizetype selectionLength = 0;
    qsizetype extraCarets = 0;  // extra carets plus extra selections
    bool foldsActive = false;
    bool isSplit = false;       // split editor or panes
    bool languageClientAttached = false;
    bool languageTokensEmpty = true;
    bool languageServerStopped = false;  // the shown file's server ended on its own
    // A hint kind is switched on but the running server offers no such requests.
    bool inlayHintsUnavailable = false;
    bool codeLensUnavailable = false;
    qsizetype diagnostics = 0;
    bool isModified = false;
    bool hasLanguage = false;
    GrammarState grammar = GrammarState::other;
};

// "行 %d，欄 %d" and the segments that apply, translated.
QString leftText(const Inputs& inputs);
// Encoding name, line ending, language name.
QString rightText(const QString& encodingName, LineEnding lineEnding, const QString& languageName);
// Where the right text starts: 20 points short of the bar's end, never before 80.
qreal tabStop(qreal barWidth, qreal rightTextWidth);

} // namespace StatusLine
