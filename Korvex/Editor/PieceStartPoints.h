#pragma once

#include <Korvex/Highlighting/SyntaxStartPoints.h>

#include <Platform/Text/Storage/TextChange.h>
#include <Platform/Text/Storage/TextRange.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {
class TextStorage;
}

// The start points of the pieces a long text is coloured in, for the text an
// editor shows: points where no string or comment is open, kept for one
// storage, revision and rule table, moved through each edit and filled in by
// a background scan that resumes from the last point found. A piece looks for
// its start from the point before it; while the scan has not come near it, the
// piece starts where it is asked and the scan's end says so (`onPointsFound`),
// so that the piece is coloured again from a point. Main thread only; the scan
// runs on the pool, on a snapshot, and a stale one is cancelled and dropped.
class PieceStartPoints : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PieceStartPoints() override;

    // Called when a scan ends with points after a piece started without one.
    std::function<void()> onPointsFound;

    // The point a piece of `range` of `storage` (coloured by the rules of
    // `language`) looks for its start from; none while the scan has not come
    // within reach of it. Another storage, revision or language starts afresh.
    std::optional<SyntaxStartPoints::Point> pieceStart(const Platform::TextStorage& storage, Platform::TextRange range,
                                                       const QString& language);
    // The storage's text changed by `change`: the points follow it when they
    // were of the text just before it, and start afresh otherwise.
    void textDidChange(const Platform::TextStorage& storage, const Platform::TextChange& change);
    // Scans the rest of `storage`'s text when its points are not complete and
    // no scan runs (once its first colours are on screen).
    void scanRest(const Platform::TextStorage& storage);
    // Stops a running scan; its result is dropped.
    void cancelScan();

private:
    void scanned(std::vector<SyntaxStartPoints::Point> found, qint64 generation);

    SyntaxStartPoints m_points;
    const void* m_storage = nullptr;
    quint64 m_revision = 0;
    QString m_language;
    qint64 m_scanGeneration = 0;
    // The running scan's stop flag; none while no scan runs.
    std::shared_ptr<std::atomic<bool>> m_scanCancelled;
    // The last piece started where it was asked: the scan's end colours it again.
    bool m_pieceStartGuessed = false;
};
