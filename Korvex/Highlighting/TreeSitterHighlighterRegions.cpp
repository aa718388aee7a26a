// Highlighting a long C or C++ text region by region.
#include "TreeSitterHighlighter.h"

#include "TreeSitterSession.h"
#include "TreeSitterSupport.h"
#include "TopLevelRegions.h"

#include <Platform/Foundation/Dispatch.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>

using namespace TreeSitterSupport;
using Platform::TextRange;

namespace {

// Regions parsed afresh by one parser of a parallel parse, on average.
constexpr size_t regionsPerBatch = 16;
// The text whose regions one parallel query covers: past the token limit,
// at most this much is queried for nothing.
constexpr qsizetype unitsPerQueryBatch = 128 * 1024;

} // namespace

std::optional<std::vector<qsizetype>> TreeSitterHighlighter::regionStarts(const QString& text,
                                                                           const QString& languageID,
                                                                           const std::optional<QString>& sessionID,
                                                                           EarlierText& earlier) const
{
    std::vector<qsizetype> starts;
    if (sessionID) {
        std::lock_guard lock(m_sessionLock);
        const auto session = m_sessions.value(*sessionID);
        if (session && session->languageID == languageID && !session->regions.empty()) {
            earlier.text = session->text; // shared, not copied
            starts.reserve(session->regions.size());
            for (const Region& region : session->regions)
                starts.push_back(region.start);
        }
    }
    if (starts.empty())
        return TopLevelRegions::cut(languageID, text);
    if (earlier.text.constData() != text.constData())
        earlier.edit = inputEdit(earlier.text, text);
    if (!earlier.edit)
        return starts; // the same text
    const TopLevelRegions::Earlier from{starts, qsizetype(earlier.edit->start_byte / 2),
                                        qsizetype(earlier.edit->old_end_byte / 2),
                                        qsizetype(earlier.edit->new_end_byte / 2)};
    return TopLevelRegions::cut(languageID, text, &from);
}

TreeSitterTokenList TreeSitterHighlighter::highlightRegions(const QString& text, const std::vector<qsizetype>& starts,
                                                            const TSLanguage* grammar, const QString& languageID,
                                                            const std::optional<QString>& sessionID, qsizetype limit,
                                                            TextRange* changed, const EarlierText* earlier)
{
    // A region of the new text as this call builds it.
    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0;
        Tree tree; // the session's own while building, the call's copy to query
        std::shared_ptr<const std::vector<TreeSitterToken>> tokens; // the list of `stages`
        std::shared_ptr<const Stages> stages;
        bool queried = false; // tokens made by this call
        // The region's span this call queried (all of it unless spliced), from its start.
        TextRange requeried;
        // A region edited inside: its stages before the edit, and how the edit and
        // the parse changed it, to splice instead of querying it whole.
        std::shared_ptr<const Stages> previous;
        std::optional<Reuse> reuse;
    };

    TreeSitterTokenList result;
    std::vector<Piece> pieces(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        pieces[i].start = starts[i];
        pieces[i].length = (i + 1 < starts.size() ? starts[i + 1] : text.size()) - starts[i];
    }
    const auto regionAt = [](std::vector<Region>& regions, qsizetype start) -> Region* {
        const auto it = std::lower_bound(regions.begin(), regions.end(), start,
                                         [](const Region& region, qsizetype at) { return region.start < at; });
        return it != regions.end() && it->start == start ? &*it : nullptr;
    };
    const auto regionText = [&text](qsizetype start, qsizetype length) { return QStringView(text).sliced(start, length); };
    // The span of the new text an edit replaced, when the session's text was edited into this one.
    std::optional<TextRange> edited;
    bool previousTruncated = true;
    std::optional<QString> keptSession; // where the queried tokens go back to
    {
        std::unique_lock lock(m_sessionLock, std::defer_lock);
        std::shared_ptr<Session> session;
        Parser ownParser;
        TSParser* parser = nullptr;
        if (sessionID) {
            lock.lock();
            session = m_sessions.value(*sessionID);
            if (!session || session->languageID != languageID || ts_parser_language(session->parser.get()) != grammar) {
                session = std::make_shared<Session>();
                session->parser = makeParser(grammar);
                if (!session->parser)
                    return result;
                session->languageID = languageID;
                m_sessions.insert(*sessionID, session);
            }
            touchSessionLocked(*sessionID);
            parser = session->parser.get();
            keptSession = sessionID;
        } else {
            ownParser = makeParser(grammar);
            parser = ownParser.get();
            if (!parser)
                return result;
        }

        std::vector<Region> old;
        QString oldText;
        std::optional<TSInputEdit> edit;
        if (session && !session->regions.empty()) {
            old = std::move(session->regions);
            oldText = session->text;
            if (earlier && earlier->text.constData() == oldText.constData() && earlier->text.size() == oldText.size())
                edit = earlier->edit;
            else if (oldText.constData() != text.constData())
                edit = inputEdit(oldText, text);  // nothing when the texts are equal
            if (edit)
                edited = TextRange::fromBounds(edit->start_byte / 2, edit->new_end_byte / 2);
            if (session->regionLimit == limit)
                previousTruncated = session->regionsTruncated;
        }
        const bool keepTokens = session && session->regionLimit == limit;
        const qsizetype editStart = edit ? edit->start_byte / 2 : 0;
        const qsizetype editOldEnd = edit ? edit->old_end_byte / 2 : 0;
        const qsizetype editNewEnd = edit ? edit->new_end_byte / 2 : 0;
        const qsizetype delta = editNewEnd - editOldEnd;
        bool parsed = false;
        std::vector<Piece*> fresh;
        for (Piece& piece : pieces) {
            const qsizetype end = piece.start + piece.length;
            const QStringView now = regionText(piece.start, piece.length);
            // The same text as an old region: its tree and tokens as they were.
            std::optional<qsizetype> oldStart;
            if (!old.empty() && (!edit || end <= editStart))
                oldStart = piece.start;
            else if (!old.empty() && piece.start >= editNewEnd)
                oldStart = piece.start - delta;
            if (oldStart) {
                Region* same = regionAt(old, *oldStart);
                if (same && same->length == piece.length && same->tree) {
                    piece.tree = std::move(same->tree);
                    if (keepTokens) {
                        piece.tokens = std::move(same->tokens);
                        piece.stages = std::move(same->stages);
                    }
                    continue;
                }
            }
            // The region that held the whole edit, with the same start and end:
            // its tree edited and parsed again.
            if (edit && piece.start <= editStart && end >= editNewEnd) {
                Region* before = regionAt(old, piece.start);
                if (before && before->length == piece.length - delta && before->tree) {
                    const auto local = inputEdit(QStringView(oldText).sliced(before->start, before->length), now);
                    if (local) {
                        ts_tree_edit(before->tree.get(), &*local);
                        piece.tree = parse(parser, now, before->tree.get());
                        parsed = true;
                        if (piece.tree) {
                            if (keepTokens && before->stages) {
                                Reuse changes{local, changedRanges(before->tree.get(), piece.tree.get(), now.size())};
                                piece.previous = std::move(before->stages);
                                piece.reuse = std::move(changes);
                            }
                            continue;
                        }
                    }
                }
            }
            fresh.push_back(&piece);
        }
        // Regions parsed afresh (all of them the first time) are parsed on every
        // free core, a parser to each batch of them.
        if (!fresh.empty()) {
            parsed = true;
            const size_t batches = fresh.size() < 2 * regionsPerBatch ? 1 : fresh.size() / regionsPerBatch;
            std::atomic<bool> failed = false;
            Platform::Dispatch::concurrentPerform(batches, [&](size_t batch) {
                Parser own;
                TSParser* batchParser = parser;
                if (batch > 0) {
                    own = makeParser(grammar);
                    batchParser = own.get();
                }
                for (size_t i = batch; i < fresh.size() && batchParser; i += batches) {
                    Piece& piece = *fresh[i];
                    piece.tree = parse(batchParser, regionText(piece.start, piece.length));
                    if (!piece.tree)
                        failed = true;
                }
                if (!batchParser)
                    failed = true;
            });
            if (failed)
                return result;
        }
        if (session) {
            if (parsed)
                ++m_sessionParses;
            session->tree.reset();
            session->stages.reset();
            session->retiredStages.reset();
            session->topLevel.reset();
            session->text = text;
            session->regionLimit = limit;
            session->regionsTruncated = true; // until this call's result is kept
            session->regions.clear();
            session->regions.reserve(pieces.size());
            for (Piece& piece : pieces) {
                Tree copy;
                if (!piece.tokens)
                    copy.reset(ts_tree_copy(piece.tree.get()));
                session->regions.push_back({piece.start, piece.length, std::move(piece.tree), piece.tokens});
                piece.tree = std::move(copy);
            }
        }
    }

    // Queried outside the lock, each on a tree of its own, until the limit.
    qsizetype room = std::max<qsizetype>(limit, 0);
    bool truncated = false;
    bool reused = false;
    std::optional<TextRange> requeried = edited;
    // Each piece's share of the limit; the result shares each region's tokens
    // instead of copying every token of the text after every edit.
    std::vector<qsizetype> taken(pieces.size(), 0);
    // Regions to query are queried a batch at a time on every free core, in
    // order, so that little is queried past the limit.
    size_t queriedUpTo = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        if (room <= 0) {
            truncated = true;
            break;
        }
        if (!piece.tokens && i >= queriedUpTo) {
            std::vector<Piece*> batch;
            qsizetype batchLength = 0;
            for (queriedUpTo = i; queriedUpTo < pieces.size() && (batch.empty() || batchLength < unitsPerQueryBatch); ++queriedUpTo) {
                if (!pieces[queriedUpTo].tokens) {
                    batch.push_back(&pieces[queriedUpTo]);
                    batchLength += pieces[queriedUpTo].length;
                }
            }
            Platform::Dispatch::concurrentPerform(batch.size(), [&](size_t k) {
                Piece& queried = *batch[k];
                const QStringView local = regionText(queried.start, queried.length);
                std::optional<Stages> stages;
                queried.requeried = TextRange{0, queried.length};
                if (queried.previous && queried.reuse)
                    stages = reusedStages(local, grammar, queried.tree.get(), languageID, limit, *queried.previous,
                                          *queried.reuse, queried.requeried);
                if (!stages) {
                    stages = fullStages(local, grammar, queried.tree.get(), languageID, limit);
                    queried.requeried = TextRange{0, queried.length};
                }
                queried.stages = std::make_shared<const Stages>(std::move(*stages));
                queried.tokens = std::shared_ptr<const std::vector<TreeSitterToken>>(queried.stages, &queried.stages->tokens);
                queried.previous.reset();
                queried.queried = true;
            });
        }
        if (piece.queried) {
            const TextRange extent{piece.start + piece.requeried.location, piece.requeried.length};
            requeried = requeried ? TextRange::fromBounds(std::min(requeried->location, extent.location),
                                                           std::max(requeried->end(), extent.end()))
                                  : extent;
        } else {
            reused = true;
        }
        taken[i] = std::min<qsizetype>(room, static_cast<qsizetype>(piece.tokens->size()));
        room -= taken[i];
        if (taken[i] < static_cast<qsizetype>(piece.tokens->size()))
            truncated = true;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (taken[i] > 0)
            result.append({pieces[i].tokens, static_cast<size_t>(taken[i]), pieces[i].start,
                           TextRange{pieces[i].start, pieces[i].length}});
    }
    if (reused)
        ++m_reusedResults;
    if (changed) {
        // A list stopped at the limit now or before may have gained or lost
        // tokens anywhere past the stop.
        if (truncated || previousTruncated)
            *changed = TextRange{0, text.size()};
        else
            *changed = requeried.value_or(TextRange{0, 0});
    }

    if (keptSession) {
        // Kept only while the session still holds these very regions.
        std::lock_guard lock(m_sessionLock);
        const auto session = m_sessions.value(*keptSession);
        if (session && session->languageID == languageID && session->regionLimit == limit
            && session->regions.size() == pieces.size()
            && (session->text.constData() == text.constData() || session->text == text)) {
            for (size_t i = 0; i < pieces.size(); ++i) {
                Region& region = session->regions[i];
                if (pieces[i].queried && region.start == pieces[i].start && !region.tokens) {
                    region.tokens = pieces[i].tokens;
                    region.stages = pieces[i].stages;
                }
            }
            session->regionsTruncated = truncated;
        }
    }
    return result;
}
