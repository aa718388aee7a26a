#include "PieceStartPoints.h"

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Text/Storage/TextStorage.h>

#include <QPointer>

namespace {

// Points are recorded about this far apart; a piece looks for its start from
// the one before it if it is this near at most.
constexpr qsizetype startPointInterval = 4'096;
constexpr qsizetype startPointReach = 65'536;

} // namespace

PieceStartPoints::~PieceStartPoints()
{
    cancelScan();
}

std::optional<SyntaxStartPoints::Point> PieceStartPoints::pieceStart(const Platform::TextStorage& storage,
                                                                     Platform::TextRange range, const QString& language)
{
    if (m_storage != &storage || m_revision != storage.revision() || m_language != language) {
        cancelScan();
        m_points.reset();
        m_storage = &storage;
        m_revision = storage.revision();
        m_language = language;
    }
    // A table without start points gives the piece as asked, and a scan that finds none.
    const qsizetype limit = range.location;
    const SyntaxStartPoints::Point point = m_points.pointAtOrBefore(limit);
    m_pieceStartGuessed = limit - point.offset > startPointReach;
    if (m_pieceStartGuessed)
        return std::nullopt;
    return point;
}

void PieceStartPoints::textDidChange(const Platform::TextStorage& storage, const Platform::TextChange& change)
{
    if (m_storage != &storage)
        return;
    cancelScan();
    if (m_revision + 1 == storage.revision())
        m_points.edited(change);
    else
        m_points.reset();
    m_revision = storage.revision();
}

void PieceStartPoints::scanRest(const Platform::TextStorage& storage)
{
    if (m_storage != &storage || m_points.isComplete() || m_scanCancelled)
        return;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_scanCancelled = cancelled;
    const qint64 generation = ++m_scanGeneration;
    Platform::Dispatch::globalAsync([self = QPointer<PieceStartPoints>(this), snapshot = storage.snapshot(),
                                     language = m_language, from = m_points.resumePoint(),
                                     resume = m_points.pendingPoints(), cancelled, generation] {
        auto found = SyntaxStartPoints::scan(
            [&snapshot](Platform::TextRange range) { return snapshot.substring(range); }, snapshot.length(), language,
            from, startPointInterval, resume, cancelled.get());
        if (!found)
            return;
        Platform::Dispatch::mainAsync([self, found = std::move(*found), generation]() mutable {
            if (self)
                self->scanned(std::move(found), generation);
        });
    });
}

void PieceStartPoints::scanned(std::vector<SyntaxStartPoints::Point> found, qint64 generation)
{
    // An edit, or another text, since the scan read its text.
    if (generation != m_scanGeneration)
        return;
    m_scanCancelled.reset();
    m_points.scanned(std::move(found));
    if (m_pieceStartGuessed && !m_points.points().empty() && onPointsFound)
        onPointsFound();
}

void PieceStartPoints::cancelScan()
{
    ++m_scanGeneration;
    if (m_scanCancelled)
        m_scanCancelled->store(true);
    m_scanCancelled.reset();
}
