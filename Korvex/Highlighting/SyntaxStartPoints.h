#pragma once

#include <Platform/Text/Storage/TextChange.h>
#include <Platform/Text/Storage/TextRange.h>

#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// Where a piece of a long text may start and end so that the regular-expression
// layer colours it exactly as it colours the whole text there.
//
// Each rule of a table finds its matches left to right through the whole text,
// so a piece that starts inside a string or comment reads its closing quote as
// an opening one, and every colour after it is turned around. A start point is
// a ',', '{' or '}' that no match of any rule spans (the rules' `spans` say which
// matches can hold those units at all) and that no rule reads across: from it,
// every rule finds the matches it finds in the whole text, and up to it, the
// same as well. The start of the text and its end are such places too.
//
// A scan over the whole text (a state scan of the quotes and delimiters alone,
// off the interface thread) records one point about every few thousand units;
// a piece then scans the few units from the recorded point before it to find
// the points nearest its own edges. The recorded points of one text live in a
// SyntaxStartPoints value, which carries them through edits.
class SyntaxStartPoints {
public:
    struct Point {
        qsizetype offset = 0;
        // The furthest unit the scan read to know the point (the text's length
        // for its end): an edit at or before it may undo the point.
        qsizetype reach = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    // Whether texts of `language` (a rule table's key) can have start points:
    // its table has rules, and every match that can hold the units above
    // takes a form the rules describe.
    static bool supports(const QString& language);

    // The points of the whole text after `from` (a point of it, or the
    // start), the first at or after `from.offset + interval` and each next one
    // at least `interval` units after the one before. A point of `resume` (the
    // points of the text before an edit, moved through it) that the scan
    // reaches in the same state ends the scan: it and the points after it are
    // taken as they are. None when `cancelled` is set before the end.
    // `read` gives the units of a range of the text, `textLength` units long.
    using Reader = std::function<QString(Platform::TextRange)>;
    static std::optional<std::vector<Point>> scan(const Reader& read, qsizetype textLength, const QString& language,
                                                  Point from, qsizetype interval, const std::vector<Point>& resume = {},
                                                  const std::atomic<bool>* cancelled = nullptr);

    // The range of a text of `textLength` units to colour for `wanted`: each
    // edge moves out to the nearest point, or in by up to `slack` units when the
    // nearest point outside is further. `window` holds the text's units from
    // point `from` (at or before `wanted.location + slack`) on; an end with no
    // point in reach of the window stays where `wanted` has it.
    static Platform::TextRange piece(QStringView window, Point from, qsizetype textLength, const QString& language,
                                     Platform::TextRange wanted, qsizetype slack);

    // The recorded points of one text, in order.
    const std::vector<Point>& points() const { return m_points; }
    // The last recorded point at or before `offset`; the text's start when none.
    Point pointAtOrBefore(qsizetype offset) const;
    // Whether the points cover the whole text: no scan is due.
    bool isComplete() const { return m_complete; }
    // Where the next scan starts, and the points it may meet again.
    Point resumePoint() const { return m_points.empty() ? Point{} : m_points.back(); }
    const std::vector<Point>& pendingPoints() const { return m_pending; }

    // Forgets every point: a new text, or a new language.
    void reset();
    // Keeps the points `change` cannot have touched; the ones after it wait,
    // moved through it, for the next scan to meet them again.
    void edited(const Platform::TextChange& change);
    // What a scan from resumePoint() found: the points cover the whole text.
    void scanned(std::vector<Point> found);

private:
    std::vector<Point> m_points;
    std::vector<Point> m_pending;
    bool m_complete = false;
};
