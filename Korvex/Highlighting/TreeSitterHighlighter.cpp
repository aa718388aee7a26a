#include "TreeSitterHighlighter.h"

#include "IcuRegex.h"
#include "TreeSitterSupport.h"

#include <algorithm>

using namespace TreeSitterSupport;

struct TreeSitterHighlighter::Session {
    Parser parser;
    Tree tree;
    QString text;
    QString languageID;
};

TreeSitterHighlighter& TreeSitterHighlighter::shared()
{
    static TreeSitterHighlighter* highlighter = new TreeSitterHighlighter; // lives for the process
    return *highlighter;
}

TreeSitterHighlighter::TreeSitterHighlighter() = default;
TreeSitterHighlighter::~TreeSitterHighlighter() = default;

// ---- edits

TSPoint TreeSitterHighlighter::point(qsizetype offset, QStringView text)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const QStringView head = text.first(offset);
    const qsizetype lastBreak = head.lastIndexOf(QLatin1Char('\n'));
    return TSPoint{static_cast<uint32_t>(head.count(QLatin1Char('\n'))),
                   static_cast<uint32_t>(offset - (lastBreak + 1))};
}

std::optional<TSInputEdit> TreeSitterHighlighter::inputEdit(QStringView oldText, QStringView newText)
{
    const qsizetype n = std::min(oldText.size(), newText.size());
    qsizetype prefix = 0;
    while (prefix < n && oldText[prefix] == newText[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < n - prefix && oldText[oldText.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
        ++suffix;
    const qsizetype oldEnd = oldText.size() - suffix;
    const qsizetype newEnd = newText.size() - suffix;
    if (oldEnd == prefix && newEnd == prefix)
        return std::nullopt;
    TSInputEdit edit{};
    edit.start_byte = static_cast<uint32_t>(prefix * 2);
    edit.old_end_byte = static_cast<uint32_t>(oldEnd * 2);
    edit.new_end_byte = static_cast<uint32_t>(newEnd * 2);
    edit.start_point = point(prefix, oldText);
    edit.old_end_point = point(oldEnd, oldText);
    edit.new_end_point = point(newEnd, newText);
    return edit;
}

// ---- sessions

void TreeSitterHighlighter::touchSessionLocked(const QString& sessionID)
{
    m_sessionOrder.removeAll(sessionID);
    m_sessionOrder.append(sessionID);
    while (m_sessionOrder.size() > maxSessions)
        m_sessions.remove(m_sessionOrder.takeFirst());
}

void TreeSitterHighlighter::clearSession(const QString& sessionID)
{
    std::lock_guard lock(m_sessionLock);
    m_sessions.remove(sessionID);
    m_sessionOrder.removeAll(sessionID);
}

QStringList TreeSitterHighlighter::sessionOrderForTesting() const
{
    std::lock_guard lock(m_sessionLock);
    return m_sessionOrder;
}

int TreeSitterHighlighter::sessionParseCountForTesting() const
{
    std::lock_guard lock(m_sessionLock);
    return m_sessionParses;
}

// ---- tokens

std::optional<QString> TreeSitterHighlighter::tokenName(const QString& captureName)
{
    struct Test {
        std::initializer_list<const char*> contains;
        const char* token;
    };
    static const Test tests[] = {
        {{"escape"}, "escape"},
        {{"comment"}, "comment"},
        {{"string"}, "string"},
        {{"regex"}, "regex"},
        {{"number", "integer", "float"}, "number"},
        {{"parameter", "label"}, "parameter"},
        {{"property", "field"}, "property"},
        {{"function", "method", "macro"}, "function"},
        {{"constructor", "type"}, "type"},
        {{"constant", "boolean"}, "constant"},
        {{"keyword"}, "keyword"},
        {{"operator"}, "operator"},
        {{"attribute", "decorator", "annotation"}, "decorator"},
        {{"namespace", "module"}, "module"},
        {{"tag"}, "tag"},
        {{"preproc"}, "preprocessor"},
        {{"punctuation"}, "punctuation"},
        {{"variable"}, "variable"},
    };
    for (const Test& test : tests) {
        for (const char* part : test.contains) {
            if (captureName.contains(QLatin1String(part)))
                return QLatin1String(test.token);
        }
    }
    return std::nullopt;
}

std::optional<QColor> TreeSitterHighlighter::color(const QString& token, const ThemeColors& colors)
{
    static const QSet<QString> sameName = {
        QStringLiteral("comment"),  QStringLiteral("string"),    QStringLiteral("number"),
        QStringLiteral("keyword"),  QStringLiteral("type"),      QStringLiteral("function"),
        QStringLiteral("variable"), QStringLiteral("constant"),  QStringLiteral("operator"),
        QStringLiteral("property"), QStringLiteral("parameter"), QStringLiteral("decorator"),
        QStringLiteral("preprocessor"), QStringLiteral("escape"), QStringLiteral("tag"),
        QStringLiteral("attribute"), QStringLiteral("punctuation"), QStringLiteral("regex"),
    };
    QString key = QStringLiteral("foreground");
    if (sameName.contains(token))
        key = token;
    else if (token == QLatin1String("namespace") || token == QLatin1String("module"))
        key = QStringLiteral("namespace");
    return ThemeColor::fromHex(ThemeColor::hexFor(colors, key));
}

ColorRuns TreeSitterHighlighter::colorRuns(const std::vector<TreeSitterToken>& tokens, qsizetype textLength,
                                           Platform::TextRange window, const ThemeColors& colors)
{
    ColorRuns runs;
    QHash<QString, std::optional<QColor>> byToken;
    for (const TreeSitterToken& token : tokens) {
        if (token.range.end() > textLength || !token.range.intersects(window))
            continue;
        auto it = byToken.find(token.token);
        if (it == byToken.end())
            it = byToken.insert(token.token, color(token.token, colors));
        if (*it)
            runs.push_back({token.range, **it});
    }
    return runs;
}

std::vector<TreeSitterToken> TreeSitterHighlighter::localTokens(const QString& text, const TSLanguage* language,
                                                                const TSTree* tree, const QString& languageID,
                                                                qsizetype limit)
{
    std::vector<TreeSitterToken> tokens;
    if (limit <= 0)
        return tokens;
    const auto locals = query(QueryKind::Locals, languageID, language);
    if (!locals)
        return tokens;
    const QString parameter = QStringLiteral("parameter");
    const QString variable = QStringLiteral("variable");
    (*locals)->forEachMatch(ts_tree_root_node(tree), text, [&](const std::vector<TreeSitterQuery::Capture>& captures) {
        for (const auto& capture : captures) {
            const QString& name = *capture.name;
            if (capture.range.isEmpty()
                || !(name.contains(QLatin1String("local.definition")) || name.contains(QLatin1String("local.reference"))))
                continue;
            tokens.push_back({capture.range, name.contains(parameter) ? parameter : variable});
            if (static_cast<qsizetype>(tokens.size()) >= limit)
                return false;
        }
        return true;
    });
    return tokens;
}

std::vector<TreeSitterToken> TreeSitterHighlighter::highlight(const QString& text, const QString& extension,
                                                              const std::optional<QString>& sessionID, qsizetype limit)
{
    limit = std::max<qsizetype>(limit, 0);
    std::vector<TreeSitterToken> result;
    const auto id = languageID(extension);
    const TSLanguage* grammar = language(extension);
    if (!id || !grammar)
        return result;
    Parser parser = makeParser(grammar);
    if (!parser)
        return result;

    // The query stages read a tree of their own: a copy of the session's, made
    // under the lock, so a later call with the same session can edit the
    // session's tree while this one is still querying.
    Tree tree;
    if (!sessionID) {
        tree = parse(parser.get(), text);
    } else {
        std::lock_guard lock(m_sessionLock);
        const auto existing = m_sessions.value(*sessionID);
        if (existing && existing->languageID == *id) {
            touchSessionLocked(*sessionID);
            if (existing->text != text) {
                Tree next;
                if (const auto edit = inputEdit(existing->text, text)) {
                    ts_tree_edit(existing->tree.get(), &*edit);
                    next = parse(parser.get(), text, existing->tree.get());
                    ++m_sessionParses;
                }
                if (!next) {
                    next = parse(parser.get(), text);
                    ++m_sessionParses;
                }
                if (next)
                    existing->tree = std::move(next);
                existing->text = text;
            }
            tree.reset(ts_tree_copy(existing->tree.get()));
        } else {
            Tree parsed = parse(parser.get(), text);
            ++m_sessionParses;
            if (!parsed)
                return result;
            tree.reset(ts_tree_copy(parsed.get()));
            auto session = std::make_shared<Session>();
            session->parser = std::move(parser);
            session->tree = std::move(parsed);
            session->text = text;
            session->languageID = *id;
            m_sessions.insert(*sessionID, std::move(session));
            touchSessionLocked(*sessionID);
        }
    }
    if (!tree)
        return result;
    const TSNode root = ts_tree_root_node(tree.get());
    if (ts_node_is_null(root))
        return result;

    result.reserve(4096);
    auto locals = localTokens(text, grammar, tree.get(), *id, limit);
    result.insert(result.end(), locals.begin(), locals.end());

    if (const auto highlights = query(QueryKind::Highlights, *id, grammar)) {
        std::vector<TreeSitterToken> stage;
        stage.reserve(2048);
        const auto room = static_cast<size_t>(std::max<qsizetype>(limit - static_cast<qsizetype>(result.size()), 0));
        // The capture-to-token rule once per capture name, not per capture.
        std::vector<std::optional<QString>> tokenNames;
        for (uint32_t i = 0; i < (*highlights)->captureCount(); ++i)
            tokenNames.push_back(tokenName((*highlights)->captureName(i)));
        if (room > 0) {
            // By capture position rather than by match: the query texts put
            // general patterns first and expect a later pattern to win on the
            // same node, which match order would undo whenever the later
            // pattern's match starts at an enclosing node.
            (*highlights)->forEachCapture(root, text, [&](const TreeSitterQuery::Capture& capture) {
                if (capture.range.isEmpty())
                    return true;
                if (const auto& token = tokenNames[capture.index]) {
                    stage.push_back({capture.range, *token});
                    if (stage.size() >= room)
                        return false;
                }
                return true;
            });
        }
        result.insert(result.end(), stage.begin(), stage.end());
        if (static_cast<qsizetype>(result.size()) > limit)
            result.resize(static_cast<size_t>(limit));
    }

    const qsizetype remaining = std::max<qsizetype>(limit - static_cast<qsizetype>(result.size()), 0);
    auto embedded = injectionTokens(text, extension, remaining);
    result.insert(result.end(), embedded.begin(), embedded.end());
    return result;
}

// ---- embedded code

namespace {

struct Block {
    Platform::TextRange range;
    QString extension;
};

QString fenceExtension(const QString& word)
{
    static const QHash<QString, QString> fences = [] {
        QHash<QString, QString> map;
        const auto add = [&map](std::initializer_list<const char*> words, const char* extension) {
            for (const char* w : words)
                map.insert(QLatin1String(w), QLatin1String(extension));
        };
        add({"js", "javascript", "jsx"}, "js");
        add({"ts", "typescript", "tsx"}, "ts");
        add({"py", "python"}, "py");
        add({"swift"}, "swift");
        add({"java"}, "java");
        add({"kt", "kotlin"}, "kt");
        add({"cs", "csharp"}, "cs");
        add({"php"}, "php");
        add({"lua"}, "lua");
        add({"r"}, "r");
        add({"rb", "ruby"}, "rb");
        add({"go"}, "go");
        add({"rs", "rust"}, "rs");
        add({"c"}, "c");
        add({"cpp", "c++"}, "cpp");
        add({"sql"}, "sql");
        add({"bash", "sh", "shell"}, "sh");
        add({"json"}, "json");
        add({"yaml", "yml"}, "yaml");
        add({"html"}, "html");
        add({"css"}, "css");
        return map;
    }();
    return fences.value(word.toLower());
}

constexpr size_t blockLimit = 32;

} // namespace

std::vector<TreeSitterToken> TreeSitterHighlighter::injectionTokens(const QString& text, const QString& extension,
                                                                    qsizetype limit)
{
    std::vector<TreeSitterToken> tokens;
    if (limit < 1)
        return tokens;
    std::vector<Block> blocks;
    const auto addMatches = [&](const QString& pattern, const char* blockExtension, int group) {
        const auto regex = IcuRegex::compile(pattern, IcuRegex::CaseInsensitive | IcuRegex::DotMatchesLineBreaks);
        if (!regex)
            return;
        regex->forEachMatch(text, [&](const IcuRegex::Match& match) {
            const auto range = match.range(group);
            if (range.isValid() && !range.isEmpty()) {
                blocks.push_back({range, QLatin1String(blockExtension)});
                if (blocks.size() >= blockLimit)
                    return false;
            }
            return true;
        });
    };
    if (extension == QLatin1String("html") || extension == QLatin1String("htm") || extension == QLatin1String("xhtml")) {
        addMatches(QStringLiteral("<style[^>]*>([\\s\\S]*?)</style>"), "css", 1);
        addMatches(QStringLiteral("<script[^>]*>([\\s\\S]*?)</script>"), "js", 1);
    } else if (extension == QLatin1String("md") || extension == QLatin1String("markdown")
               || extension == QLatin1String("mdown") || extension == QLatin1String("mkd")) {
        const auto regex = IcuRegex::compile(QStringLiteral("```([A-Za-z0-9_+-]*)\\n([\\s\\S]*?)```"),
                                             IcuRegex::DotMatchesLineBreaks);
        if (regex) {
            regex->forEachMatch(text, [&](const IcuRegex::Match& match) {
                const auto word = match.range(1);
                const auto body = match.range(2);
                if (!word.isValid() || !body.isValid() || body.isEmpty())
                    return true;
                const QString blockExtension = fenceExtension(text.mid(word.location, word.length));
                if (!blockExtension.isEmpty())
                    blocks.push_back({body, blockExtension});
                return blocks.size() < blockLimit;
            });
        }
    } else {
        return tokens;
    }

    for (const Block& block : blocks) {
        const qsizetype remaining = limit - static_cast<qsizetype>(tokens.size());
        const auto inner = highlight(text.mid(block.range.location, block.range.length), block.extension, std::nullopt,
                                     std::max<qsizetype>(remaining, 0));
        for (const TreeSitterToken& token : inner) {
            const Platform::TextRange shifted{token.range.location + block.range.location, token.range.length};
            if (shifted.end() > text.size())
                continue;
            tokens.push_back({shifted, token.token});
            if (static_cast<qsizetype>(tokens.size()) >= limit)
                return tokens;
        }
    }
    return tokens;
}
