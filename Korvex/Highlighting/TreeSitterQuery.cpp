/*
 * Compiles a tree-sitter query, turns its text predicates into ready-to-test records, and runs it
 * over syntax trees. Compilation stores the capture names by capture id and the predicates by
 * pattern index, the same numbers the library reports with each match, so running a query needs
 * only direct indexing. Both visiting methods open a cursor, drop matches whose predicates fail
 * against the text, and hand over captures with byte offsets converted to UTF-16 units. The text
 * passed in must be the one the tree was parsed from, since the offsets are applied to it
 * directly.
 */
#include "TreeSitterQuery.h"

#include "LuaPattern.h"

#include <QSet>

#include <optional>

// One predicate of a pattern, with its operands already decoded. The kind decides which operand
// counts: Equal compares with `otherCapture` if set and else with `value`, Match uses `regex`, and
// AnyOf uses `set`.
struct TreeSitterQuery::Predicate {
    enum class Kind { Equal, Match, AnyOf };
    Kind kind = Kind::Equal;
    bool negated = false;
    uint32_t capture = 0;
    std::optional<uint32_t> otherCapture; // "#eq? @a @b"
    QString value;
    std::optional<IcuRegex> regex;
    QSet<QString> set;
};

namespace {

// The offset counts bytes of the UTF-8 query source, so the column is in bytes too. For the source
// "(a)\n(b" and offset 5, one newline precedes the offset, giving row 2, and that newline is at 3,
// giving column 5 - 4 + 1 = 2.
QString describeError(const QByteArray& source, uint32_t offset, TSQueryError error)
{
    const auto head = source.left(offset);
    const int row = static_cast<int>(head.count('\n')) + 1;
    // On the first row lastIndexOf returns -1, so the line start comes out as 0 without a special
    // case.
    const int column = static_cast<int>(offset - (head.lastIndexOf('\n') + 1)) + 1;
    const char* kind = "syntax";
    switch (error) {
    case TSQueryErrorNodeType: kind = "unknown node type"; break;
    case TSQueryErrorField: kind = "unknown field"; break;
    case TSQueryErrorCapture: kind = "unknown capture"; break;
    case TSQueryErrorStructure: kind = "impossible pattern"; break;
    case TSQueryErrorLanguage: kind = "incompatible language"; break;
    default: break;
    }
    // The excerpt is at most 40 bytes and ends at the line break; an error at the very end of the
    // source gives an empty one.
    const QByteArray at = source.mid(offset, 40).split('\n').value(0);
    // The excerpt is filled in last because it is query source and may contain text such as "%2",
    // which a later arg call would replace.
    return QStringLiteral("query error (%1) at %2:%3 near \"%4\"")
        .arg(QLatin1String(kind))
        .arg(row)
        .arg(column)
        .arg(QString::fromUtf8(at));
}

// Bytes 8 to 10 of "let x" are units 4 to 5, the "x". The end is clamped to the text, and an empty
// or out-of-range node yields an empty view. The view points into `text` and must not outlive it.
QStringView nodeText(QStringView text, uint32_t startByte, uint32_t endByte)
{
    const qsizetype start = startByte / 2;
    const qsizetype end = std::min<qsizetype>(endByte / 2, text.size());
    return start < end ? text.sliced(start, end - start) : QStringView();
}

} // namespace

// Either the whole query is usable or the caller gets a message; no partly compiled query is
// returned.
std::expected<std::shared_ptr<const TreeSitterQuery>, QString> TreeSitterQuery::compile(const TSLanguage* language,
                                                                                         const QString& source)
{
    if (!language)
        return std::unexpected(QStringLiteral("no language"));
    const QByteArray utf8 = source.toUtf8();
    uint32_t errorOffset = 0;
    TSQueryError errorType = TSQueryErrorNone;
    TSQuery* raw = ts_query_new(language, utf8.constData(), static_cast<uint32_t>(utf8.size()), &errorOffset, &errorType);
    if (!raw)
        return std::unexpected(describeError(utf8, errorOffset, errorType));

    // The constructor is private, which rules out make_shared. Handing `raw` over at once lets the
    // destructor free it on each early error return below.
    std::shared_ptr<TreeSitterQuery> query(new TreeSitterQuery);
    query->m_query = raw;
    const uint32_t captureCount = ts_query_capture_count(raw);
    for (uint32_t i = 0; i < captureCount; ++i) {
        uint32_t length = 0;
        const char* name = ts_query_capture_name_for_id(raw, i, &length);
        QString joined = QString::fromUtf8(name, length);
        // The split has to come before the move, which empties `joined`. Both lists grow together,
        // so one capture id indexes both: "keyword.return" sits beside ["keyword", "return"].
        query->m_captureParts.push_back(joined.split(QLatin1Char('.')));
        query->m_captureNames.push_back(std::move(joined));
    }

    const auto stringValue = [raw](uint32_t id) {
        uint32_t length = 0;
        const char* value = ts_query_string_value_for_id(raw, id, &length);
        return QString::fromUtf8(value, length);
    };
    const uint32_t patternCount = ts_query_pattern_count(raw);
    // Patterns without predicates keep an empty list, so `satisfies` can index by pattern without
    // a check.
    query->m_predicates.resize(patternCount);
    for (uint32_t pattern = 0; pattern < patternCount; ++pattern) {
        uint32_t stepCount = 0;
        const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(raw, pattern, &stepCount);
        std::vector<TSQueryPredicateStep> current;
        for (uint32_t s = 0; s < stepCount; ++s) {
            // The library gives all predicates of a pattern as one flat run of steps, each
            // predicate closed by a Done step. `(#eq? @a "x")` arrives as the string "eq?", the
            // capture, the string "x" and Done, so three steps are collected before it is
            // interpreted.
            if (steps[s].type != TSQueryPredicateStepTypeDone) {
                current.push_back(steps[s]);
                continue;
            }
            std::vector<TSQueryPredicateStep> predicateSteps;
            predicateSteps.swap(current);
            if (predicateSteps.empty() || predicateSteps[0].type != TSQueryPredicateStepTypeString)
                continue;
            const QString name = stringValue(predicateSteps[0].value_id);
            const bool hasCapture = predicateSteps.size() >= 2 && predicateSteps[1].type == TSQueryPredicateStepTypeCapture;
            Predicate predicate;
            QString op = name;
            // Only the leading "not-" is removed, so "not-eq?" becomes a negated "eq?" while
            // "is-not?" stays whole and is passed over below. `name` keeps the full spelling for
            // error messages.
            if (op.startsWith(QLatin1String("not-"))) {
                predicate.negated = true;
                op = op.mid(4);
            }
            if (op == QLatin1String("eq?"))
                predicate.kind = Predicate::Kind::Equal;
            else if (op == QLatin1String("match?") || op == QLatin1String("lua-match?"))
                predicate.kind = Predicate::Kind::Match;
            else if (op == QLatin1String("any-of?"))
                predicate.kind = Predicate::Kind::AnyOf;
            else
                continue; // "#is-not?", "#set!", "#strip!", ...: never restrict a match
            // Checked only after the operator is recognized, so ignored directives may have any
            // arguments.
            if (!hasCapture)
                return std::unexpected(QStringLiteral("#%1 needs a capture as its first argument").arg(name));
            predicate.capture = predicateSteps[1].value_id;
            if (predicate.kind == Predicate::Kind::AnyOf) {
                // Duplicate strings collapse in the set and capture arguments are passed over.
                // With no strings at all the set is empty, so the plain form rejects every match
                // in which the capture occurs.
                for (size_t a = 2; a < predicateSteps.size(); ++a) {
                    if (predicateSteps[a].type == TSQueryPredicateStepTypeString)
                        predicate.set.insert(stringValue(predicateSteps[a].value_id));
                }
            } else {
                if (predicateSteps.size() != 3)
                    return std::unexpected(QStringLiteral("#%1 takes two arguments").arg(name));
                if (predicateSteps[2].type == TSQueryPredicateStepTypeCapture) {
                    if (predicate.kind != Predicate::Kind::Equal)
                        return std::unexpected(QStringLiteral("#%1 needs a string as its second argument").arg(name));
                    predicate.otherCapture = predicateSteps[2].value_id;
                } else {
                    predicate.value = stringValue(predicateSteps[2].value_id);
                }
                if (predicate.kind == Predicate::Kind::Match) {
                    std::optional<QString> pattern = predicate.value;
                    if (op == QLatin1String("lua-match?"))
                        pattern = luaPatternToIcu(predicate.value);
                    // A Lua pattern that can't be translated leaves `regex` empty and ends in the
                    // same error as one that fails to compile. Past this point a Match predicate
                    // has a regex, which `satisfies` relies on when it dereferences it.
                    if (pattern)
                        predicate.regex = IcuRegex::compile(*pattern);
                    if (!predicate.regex)
                        return std::unexpected(QStringLiteral("#%1 pattern does not compile: %2").arg(name, predicate.value));
                }
            }
            query->m_predicates[pattern].push_back(std::move(predicate));
        }
    }
    return query;
}

TreeSitterQuery::~TreeSitterQuery()
{
    if (m_query)
        ts_query_delete(m_query);
}

// Predicates are combined with "and", and a capture that holds several nodes must pass on each of
// them. A capture absent from the match, as an optional part of a pattern can be, rejects nothing,
// negated or not.
bool TreeSitterQuery::satisfies(const TSQueryMatch& match, QStringView text) const
{
    const auto& predicates = m_predicates[match.pattern_index];
    for (const Predicate& predicate : predicates) {
        QStringView other;
        if (predicate.otherCapture) {
            bool found = false;
            // Only the first node of the second capture is used for the comparison; if there is
            // none, the predicate is skipped.
            for (uint16_t c = 0; c < match.capture_count; ++c) {
                if (match.captures[c].index == *predicate.otherCapture) {
                    other = nodeText(text, ts_node_start_byte(match.captures[c].node), ts_node_end_byte(match.captures[c].node));
                    found = true;
                    break;
                }
            }
            if (!found)
                continue;
        }
        for (uint16_t c = 0; c < match.capture_count; ++c) {
            if (match.captures[c].index != predicate.capture)
                continue;
            const TSNode node = match.captures[c].node;
            const QStringView captured = nodeText(text, ts_node_start_byte(node), ts_node_end_byte(node));
            bool holds = false;
            switch (predicate.kind) {
            case Predicate::Kind::Equal:
                holds = captured == (predicate.otherCapture ? other : QStringView(predicate.value));
                break;
            case Predicate::Kind::Match:
                holds = predicate.regex->search(captured);
                break;
            case Predicate::Kind::AnyOf:
                holds = predicate.set.contains(captured.toString());
                break;
            }
            // For "#not-eq?" with equal texts, `holds` and `negated` are both true and the match
            // is rejected; with different texts `holds` is false and the search goes on.
            if (holds == predicate.negated)
                return false;
        }
    }
    return true;
}

// The cursor refers to this query's compiled form, so it must not outlive the query; both callers
// keep it local.
TreeSitterQuery::Cursor TreeSitterQuery::start(TSNode node, std::optional<Platform::TextRange> within) const
{
    if (ts_node_is_null(node))
        return nullptr;
    Cursor cursor(ts_query_cursor_new());
    // Units become bytes by doubling: a range at 10 with length 5 is bytes 20 to 30. The range is
    // set before execution so that it applies from the first match on.
    if (within)
        ts_query_cursor_set_byte_range(cursor.get(), uint32_t(within->location * 2), uint32_t(within->end() * 2));
    ts_query_cursor_exec(cursor.get(), m_query, node);
    return cursor;
}

// `visit` gets the same vector each time, refilled for each match, so it must copy what it wants
// to keep. The name pointers inside the captures stay valid as long as this query does.
void TreeSitterQuery::forEachMatch(TSNode node, QStringView text,
                                   const std::function<bool(const std::vector<Capture>&)>& visit,
                                   std::optional<Platform::TextRange> within) const
{
    const Cursor cursor = start(node, within);
    if (!cursor)
        return;
    TSQueryMatch match;
    std::vector<Capture> captures;
    while (ts_query_cursor_next_match(cursor.get(), &match)) {
        if (!satisfies(match, text))
            continue;
        captures.clear();
        for (uint16_t c = 0; c < match.capture_count; ++c) {
            const TSNode captured = match.captures[c].node;
            const uint32_t start = ts_node_start_byte(captured) / 2;
            const uint32_t end = ts_node_end_byte(captured) / 2;
            const uint32_t index = match.captures[c].index;
            // The cast makes the subtraction signed and wide instead of 32-bit unsigned.
            captures.push_back(
                {{start, static_cast<qsizetype>(end) - start}, index, &m_captureNames[index], &m_captureParts[index]});
        }
        if (!visit(captures))
            break;
    }
}

// The cursor returns one capture per step, so a match with three captures comes up three times and
// its predicates are tested each time.
void TreeSitterQuery::forEachCapture(TSNode node, QStringView text, const std::function<bool(const Capture&)>& visit,
                                     std::optional<Platform::TextRange> within) const
{
    const Cursor cursor = start(node, within);
    if (!cursor)
        return;
    TSQueryMatch match;
    uint32_t captureIndex = 0;
    while (ts_query_cursor_next_capture(cursor.get(), &match, &captureIndex)) {
        if (!satisfies(match, text)) {
            // Removing the match keeps the cursor from returning its remaining captures, which
            // would fail the same test again.
            ts_query_cursor_remove_match(cursor.get(), match.id);
            continue;
        }
        // `captureIndex` is a position within this match's captures, while `captured.index` is the
        // id that selects the name.
        const TSQueryCapture& captured = match.captures[captureIndex];
        const uint32_t start = ts_node_start_byte(captured.node) / 2;
        const uint32_t end = ts_node_end_byte(captured.node) / 2;
        const Capture capture{{start, static_cast<qsizetype>(end) - start}, captured.index,
                              &m_captureNames[captured.index], &m_captureParts[captured.index]};
        if (!visit(capture))
            break;
    }
}
