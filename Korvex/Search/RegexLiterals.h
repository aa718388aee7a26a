#pragma once

#include <QStringView>

#include <string>
#include <vector>

// What a quick look at a regular expression in ICU's syntax can promise about
// its matches, so that a search across files can pass over text that cannot
// match before the expression itself runs.
//
// The look is conservative: any construct it does not fully understand (inline
// options, \Q…\E, unknown escapes, odd braces) makes it promise nothing, which
// only costs speed. Case-insensitivity does not change the literals; the caller
// compares them caselessly.
struct RegexLiterals {
    // Every match contains at least one of these strings (UTF-16, as written in
    // the pattern). Empty when nothing is promised.
    std::vector<std::u16string> required;
    // No match contains a "\n", and the expression neither anchors nor looks
    // around, so running it on one line (with a "\n" before it) finds exactly the
    // matches that lie on that line in the whole text.
    bool lineLocal = false;

    // dotMatchesLineBreaks: "." also matches "\n" (the multi-line option).
    static RegexLiterals of(QStringView pattern, bool dotMatchesLineBreaks);
};
