#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// How whitespace counts when two lines are compared (the rules are in
// DiffNormalizer::comparisonKey).
enum class WhitespaceMode { none, all, leadingTrailing, amount };

inline constexpr std::array<WhitespaceMode, 4> allWhitespaceModes{
    WhitespaceMode::none, WhitespaceMode::all, WhitespaceMode::leadingTrailing, WhitespaceMode::amount};

QString rawValue(WhitespaceMode mode);  // the case name
std::optional<WhitespaceMode> whitespaceModeFromRawValue(QStringView raw);  // exact case names only

// The options of one comparison. `ignoreLineEndings` and `ignoreTrailingNewline`
// are carried and compared but change nothing: lines are always compared without
// their endings, and a final line ending never makes a line of its own.
struct DiffOptions {
    bool ignoreCase = false;
    WhitespaceMode whitespace = WhitespaceMode::all;
    bool ignoreLineEndings = true;
    bool ignoreTrailingNewline = true;
    bool intralineEnabled = true;
    // Longest line, in UTF-16 units, that still gets changed spans.
    qint64 maxIntralineLength = 4000;

    static DiffOptions defaults() { return DiffOptions{}; }
    friend bool operator==(const DiffOptions&, const DiffOptions&) = default;
};
