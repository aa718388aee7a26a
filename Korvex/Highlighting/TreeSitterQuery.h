#pragma once

#include "IcuRegex.h"

#include <Platform/Text/Storage/TextRange.h>

#include <QString>
#include <QStringList>
#include <QStringView>

#include <tree_sitter/api.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A tree-sitter query compiled for one grammar, with the predicates that the C
// library leaves to its caller: "#eq?", "#not-eq?", "#match?", "#not-match?",
// "#any-of?", "#not-any-of?", "#lua-match?" and "#not-lua-match?". Every other
// predicate or directive never restricts a match. A pattern that does not
// compile as a regular expression makes the whole query unusable.
//
// Texts are UTF-16 and handed to tree-sitter as UTF-16LE, so a capture's
// UTF-16 offset is its byte offset halved. A compiled query is immutable and
// may run on several threads at once.
class TreeSitterQuery {
public:
    static std::expected<std::shared_ptr<const TreeSitterQuery>, QString> compile(const TSLanguage* language,
                                                                                   const QString& source);
    ~TreeSitterQuery();
    uint32_t captureCount() const { return static_cast<uint32_t>(m_captureNames.size()); }
    const QString& captureName(uint32_t index) const { return m_captureNames[index]; }
    TreeSitterQuery(const TreeSitterQuery&) = delete;
    TreeSitterQuery& operator=(const TreeSitterQuery&) = delete;

    struct Capture {
        Platform::TextRange range;
        uint32_t index;             // of the capture name, below captureCount()
        const QString* name;        // joined name, e.g. "keyword.return"
        const QStringList* parts;   // the name split at "."
    };

    // Every match under `node` that satisfies its predicates against `text`, in
    // the order the query cursor yields them, with its captures in order, until
    // `visit` returns false.
    // With `within`, only matches with a node meeting that range of the text.
    void forEachMatch(TSNode node, QStringView text,
                      const std::function<bool(const std::vector<Capture>&)>& visit,
                      std::optional<Platform::TextRange> within = std::nullopt) const;

    // Every capture under `node` of a match that satisfies its predicates, by
    // position in the text; captures of one node come in pattern order, so a
    // later pattern's capture follows an earlier one's. Stops when `visit`
    // returns false.
    void forEachCapture(TSNode node, QStringView text, const std::function<bool(const Capture&)>& visit,
                        std::optional<Platform::TextRange> within = std::nullopt) const;

private:
    struct Predicate;
    struct CursorDeleter {
        void operator()(TSQueryCursor* cursor) const { ts_query_cursor_delete(cursor); }
    };
    using Cursor = std::unique_ptr<TSQueryCursor, CursorDeleter>;
    TreeSitterQuery() = default;
    // A cursor running the query under `node` (within the range when given);
    // null for a null node.
    Cursor start(TSNode node, std::optional<Platform::TextRange> within) const;
    bool satisfies(const TSQueryMatch& match, QStringView text) const;

    TSQuery* m_query = nullptr;
    std::vector<QString> m_captureNames;
    std::vector<QStringList> m_captureParts;
    std::vector<std::vector<Predicate>> m_predicates; // per pattern
};
