/*
 * A single left-to-right pass skips other characters and, on meeting whitespace, consumes the
 * whole run before recording it, so runs come out in ascending order, never empty and never
 * touching.
 */
#include "WhitespaceRuns.h"

namespace WhitespaceRuns {

namespace {

bool isWhitespace(QChar c) { return c == u'\t' || c == u' ' || c == QChar(0x00A0); }

} // namespace

std::vector<Run> inRange(QStringView text, Platform::TextRange scan)
{
    // A run that crosses an edge of the scan is cut there.
    const Platform::TextRange range = scan.clampedTo(text.size());
    std::vector<Run> runs;
    qsizetype i = range.location;
    while (i < range.end()) {
        if (!isWhitespace(text.at(i))) {
            ++i;
            continue;
        }
        Run run;
        const qsizetype start = i;
        while (i < range.end() && isWhitespace(text.at(i))) {
            run.containsTab = run.containsTab || text.at(i) == u'\t';
            ++i;
        }
        run.range = Platform::TextRange::fromBounds(start, i);
        runs.push_back(run);
    }
    return runs;
}

} // namespace WhitespaceRuns
