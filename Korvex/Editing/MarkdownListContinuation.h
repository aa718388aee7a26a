#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QString>
#include <QStringView>

// Return inside a Markdown list item: the next item gets the same indent and
// marker (a task box continues unchecked); Return on an item with nothing after
// its marker ends the list by emptying that line to its indent.
namespace MarkdownListContinuation {

enum class Action {
    NotHandled, // not a list item: Return goes on with auto-indent
    Continue,   // insert `insertion` at the caret
    EndList,    // replace `lineContent` with `indent`, caret after the indent
};

struct Result {
    Action action = Action::NotHandled;
    QString insertion;
    Platform::TextRange lineContent;
    QString indent;
};

// `caret` is an empty selection in `text`.
Result forCaret(QStringView text, qsizetype caret);

} // namespace MarkdownListContinuation
