/*
 * Colours text by matching a language's regular-expression rules over a range and collecting runs
 * of range and colour, which are painted in order so that a later run covers an earlier one. Both
 * public entry points trim their input and decide where the declared names come from, then hand
 * over to one shared pass. That pass lays down the default colour, then the ordinary rules, then
 * the declared names, and last the strings and comments. Compiled patterns live in process-wide
 * caches behind mutexes, while everything else is built afresh for each call.
 */
#include "SyntaxHighlighter.h"

#include <QPalette>

#include <unicode/uchar.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

QColor colorOrFallback(const ThemeColors& colors, const QString& key, const QColor& fallback)
{
    // A theme value that does not parse as a colour falls back here, so a rule still paints
    // something.
    return ThemeColor::fromHex(ThemeColor::hexFor(colors, key)).value_or(fallback);
}

QColor defaultColor(const ThemeColors& colors)
{
    // There are two fallbacks: a theme without the key gets the fixed grey, while a theme whose
    // value does not parse ends at the palette's text colour.
    const auto it = colors.constFind(QStringLiteral("foreground"));
    const QString hex = it != colors.constEnd() ? *it : QStringLiteral("#d4d4d4");
    if (const auto color = ThemeColor::fromHex(hex))
        return *color;
    return QPalette().color(QPalette::Text);
}

void paintRule(const QString& text, Platform::TextRange range, const SyntaxHighlighter::Rule& rule,
               const QColor& color, ColorRuns& runs)
{
    rule.regex.forEachMatch(text, range, [&](const IcuRegex::Match& match) {
        // Group 0 is the whole match; a higher group narrows the run, so the call rule with group
        // 1 on `foo(` paints `foo` and leaves the bracket. A group that took no part, or took
        // nothing, adds no run.
        const auto captured = match.range(rule.group);
        if (captured.isValid() && !captured.isEmpty())
            runs.push_back({captured, color});
        return true;
    });
}

// A name made of ASCII letters, digits and underscores only.
bool isPlainWord(const QString& name)
{
    // Names that pass can be found by comparing whole words, because each of their characters is a
    // word character and `\b` can then only fall at their ends. Ruby's `save!` or Lua's `a.b` fail
    // and need a real pattern. An empty name fails too, as all_of alone would accept it.
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

// A character of ICU's \w: letters, marks, decimal digits, connector
// punctuation and the two joiners.
bool isWordCodePoint(char32_t c)
{
    // ASCII is answered without a property lookup, since this runs for each character of the text.
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (c == 0x200c || c == 0x200d || u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC))
        return true;
    return (U_GET_GC_MASK(UChar32(c)) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

// Calls `visit(range)` for each maximal run of word characters in `within`:
// the spans that `\bname\b` can match. As ICU's \b has it, the edges of
// `within` are boundaries and a combining mark (Grapheme_Extend) takes the side
// of the character before it.
template <typename Visit>
void forEachWord(const QString& text, Platform::TextRange within, Visit&& visit)
{
    // Both ends are clamped to the text, so a range that reaches past it is never read out of
    // bounds.
    const qsizetype end = std::min(within.end(), text.size());
    qsizetype start = -1;
    for (qsizetype i = std::max<qsizetype>(within.location, 0); i < end;) {
        char32_t c = text[i].unicode();
        qsizetype size = 1;
        // A surrogate pair is judged as one code point and stepped over as two units. A pair that
        // `end` cuts in half is read as a lone surrogate, which is no word character.
        if (QChar::isHighSurrogate(c) && i + 1 < end && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            size = 2;
        }
        // A combining mark leaves the state as it is: in `e` + U+0301 + `x` the word goes on
        // through the mark, and after a space the mark starts no word. ASCII holds no such marks,
        // so the lookup is skipped there.
        if (c < 0x80 || !u_hasBinaryProperty(UChar32(c), UCHAR_GRAPHEME_EXTEND)) {
            const bool word = isWordCodePoint(c);
            if (word && start < 0) {
                start = i;
            } else if (!word && start >= 0) {
                visit(Platform::TextRange::fromBounds(start, i));
                start = -1;
            }
        }
        i += size;
    }
    // A word that touches the end of the range has no following character to close it, so it is
    // reported here.
    if (start >= 0)
        visit(Platform::TextRange::fromBounds(start, end));
}

// The source form of one declaration pattern. Capture group 1 must be the declared name, as
// semanticSymbols reads that group alone. `lineAnchored` lets `^` match at the start of each line
// and not just at the start of the text.
struct DeclarationPattern {
    const char16_t* pattern;
    const char* token;
    bool lineAnchored = false;
};

// Picks the patterns for a language key. The returned reference always points to one of the static
// tables, and compiledDeclarations uses its address as the cache key, so a table must not be
// copied or built per call. The order within a table counts: when two patterns find the same name,
// the later one decides its token.
const std::vector<DeclarationPattern>& declarationPatterns(const QString& language)
{
    static const std::vector<DeclarationPattern> python = {
        {uR"(\bdef\s+([A-Za-z_][A-Za-z0-9_]*))", "function"},
        {uR"(\bclass\s+([A-Za-z_][A-Za-z0-9_]*))", "type"},
        {uR"(^([A-Za-z_][A-Za-z0-9_]*)\s*=)", "variable", true},
    };
    static const std::vector<DeclarationPattern> ruby = {
        {uR"(\bdef\s+(?:self\.)?([A-Za-z_][A-Za-z0-9_!?]*))", "function"},
        {uR"(\b(?:class|module)\s+([A-Z][A-Za-z0-9_:]*))", "type"},
        {uR"(\b([A-Za-z_][A-Za-z0-9_]*)\s*=)", "variable"},
    };
    // The `$` stays outside the group, so `$count` declares `count`, a plain word that the quick
    // word lookup can find.
    static const std::vector<DeclarationPattern> php = {
        {uR"(\bfunction\s+([A-Za-z_][A-Za-z0-9_]*))", "function"},
        {uR"(\b(?:class|interface|trait)\s+([A-Za-z_][A-Za-z0-9_]*))", "type"},
        {uR"(\$([A-Za-z_][A-Za-z0-9_]*))", "variable"},
    };
    static const std::vector<DeclarationPattern> lua = {
        {uR"(\bfunction\s+([A-Za-z_][A-Za-z0-9_.]*))", "function"},
        {uR"(\blocal\s+([A-Za-z_][A-Za-z0-9_]*))", "variable"},
    };
    static const std::vector<DeclarationPattern> r = {
        {uR"(([A-Za-z_.][A-Za-z0-9_.]*)\s*<-\s*function)", "function"},
        {uR"(^\s*([A-Za-z_.][A-Za-z0-9_.]*)\s*<-)", "variable", true},
    };
    static const std::vector<DeclarationPattern> go = {
        {uR"(\bfunc\s+([A-Za-z_][A-Za-z0-9_]*))", "function"},
        {uR"(\btype\s+([A-Za-z_][A-Za-z0-9_]*))", "type"},
        {uR"(\b(?:var|const)\s+([A-Za-z_][A-Za-z0-9_]*))", "variable"},
    };
    static const std::vector<DeclarationPattern> rust = {
        {uR"(\bfn\s+([A-Za-z_][A-Za-z0-9_]*))", "function"},
        {uR"(\b(?:struct|enum|trait|type|mod)\s+([A-Za-z_][A-Za-z0-9_]*))", "type"},
        {uR"(\blet\s+(?:mut\s+)?([A-Za-z_][A-Za-z0-9_]*))", "variable"},
        {uR"(\bconst\s+([A-Za-z_][A-Za-z0-9_]*))", "constant"},
    };
    // Keys mapped to this empty table declare nothing. They have to be listed, because a key that
    // is missing from the map gets the generic patterns instead.
    static const std::vector<DeclarationPattern> none;
    static const std::vector<DeclarationPattern> generic = {
        {uR"(\b(?:class|struct|enum|protocol|actor|extension|interface|trait|typealias|namespace|type)\s+([A-Za-z_][A-Za-z0-9_]*))",
         "type"},
        {uR"(\b(?:func|function|def|fun|fn)\s+([A-Za-z_][A-Za-z0-9_]*))", "function"},
        {uR"(\b(?:let|var|const|val)\s+([A-Za-z_][A-Za-z0-9_]*))", "variable"},
        {uR"(\bcase\s+([A-Za-z_][A-Za-z0-9_]*))", "constant"},
    };
    // The map holds pointers to the statics above, so `py` and `pyw` lead to the same address and
    // share one compiled set.
    static const QHash<QString, const std::vector<DeclarationPattern>*> byKey = [] {
        QHash<QString, const std::vector<DeclarationPattern>*> map;
        for (const char* key : {"py", "pyw"})
            map.insert(QLatin1String(key), &python);
        for (const char* key : {"rb", "rake", "gemspec"})
            map.insert(QLatin1String(key), &ruby);
        for (const char* key : {"php", "phtml"})
            map.insert(QLatin1String(key), &php);
        map.insert(QStringLiteral("lua"), &lua);
        map.insert(QStringLiteral("r"), &r);
        map.insert(QStringLiteral("go"), &go);
        map.insert(QStringLiteral("rs"), &rust);
        for (const char* key : {"json", "jsonc", "json5", "html", "htm", "xhtml", "xml", "plist", "css", "scss", "sass",
                                "less", "md", "markdown", "mdown", "mkd", "sh", "bash", "zsh", "fish", "sql"})
            map.insert(QLatin1String(key), &none);
        return map;
    }();
    return *byKey.value(language, &generic);
}

// Compiled declaration patterns, shared like the rule tables.
const std::vector<std::pair<IcuRegex, QString>>& compiledDeclarations(const QString& language)
{
    static std::mutex mutex;
    static std::map<const std::vector<DeclarationPattern>*, std::vector<std::pair<IcuRegex, QString>>> cache;
    const auto* patterns = &declarationPatterns(language);
    // The lock covers lookup, compiling and insertion, so a table is compiled once even when
    // threads ask together. The reference returned outlives the lock because nothing is erased and
    // std::map nodes stay in place.
    std::lock_guard lock(mutex);
    auto it = cache.find(patterns);
    if (it == cache.end()) {
        std::vector<std::pair<IcuRegex, QString>> compiled;
        for (const auto& p : *patterns) {
            // A pattern that does not compile is dropped and the rest of the table still works.
            if (auto re = IcuRegex::compile(QString::fromUtf16(p.pattern),
                                            p.lineAnchored ? IcuRegex::LineAnchors : IcuRegex::NoOptions))
                compiled.emplace_back(std::move(*re), QLatin1String(p.token));
        }
        it = cache.emplace(patterns, std::move(compiled)).first;
    }
    return it->second;
}

} // namespace

const std::vector<SyntaxHighlighter::Rule>& SyntaxHighlighter::rules(const QString& language)
{
    // Tables are built once per key and never change, so a reference handed out
    // stays valid while other keys are added (std::map never moves its nodes).
    static std::mutex mutex;
    static std::map<QString, std::vector<Rule>> cache;
    // Held while buildRules runs, so buildRules must not call back into rules(): the mutex is not
    // recursive. Unknown keys are cached as well, with an empty table.
    std::lock_guard lock(mutex);
    auto it = cache.find(language);
    if (it == cache.end())
        it = cache.emplace(language, buildRules(language)).first;
    return it->second;
}

// Runs each declaration pattern over the whole text and collects what group 1 captured.
QHash<QString, QString> SyntaxHighlighter::semanticSymbols(const QString& text, const QString& language)
{
    QHash<QString, QString> names;
    for (const auto& [regex, token] : compiledDeclarations(language)) {
        regex.forEachMatch(text, [&](const IcuRegex::Match& match) {
            const auto name = match.range(1);
            // One-letter names such as the `i` of `let i` are left out. Inserting replaces an
            // earlier entry, so with the generic patterns a text holding both `class item` and
            // `let item` ends with `item` as a variable.
            if (name.isValid() && name.length >= 2)
                names.insert(text.mid(name.location, name.length), token);
            return true;
        });
    }
    return names;
}

void SyntaxHighlighter::applySemanticSymbols(const QString& text, Platform::TextRange fullRange,
                                             const QHash<QString, QString>& names, const ThemeColors& colors,
                                             const QColor& defaultColor, ColorRuns& runs)
{
    if (names.isEmpty())
        return;
    // Names are grouped by token so that each token needs one colour and at most one pattern. QMap
    // iterates in key order, which gives both loops below the same sequence; the index that ties
    // them together relies on it.
    QMap<QString, QStringList> byToken;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        byToken[it.value()].append(it.key());

    // The names of a token are found as `\b(?:name|...)\b` finds them. A token
    // whose names are all plain words is looked up word by word instead: an
    // alternation of a few thousand names costs more than every other rule.
    QHash<QStringView, int> plainNames;
    std::vector<bool> plainToken;
    for (auto it = byToken.cbegin(); it != byToken.cend(); ++it) {
        const bool plain = std::all_of(it.value().cbegin(), it.value().cend(), isPlainWord);
        plainToken.push_back(plain);
        if (plain) {
            // The views point into the strings held by `byToken`, so that map must stay unchanged
            // for as long as `plainNames` is in use. A name has one token, hence one index.
            for (const QString& name : it.value())
                plainNames.insert(QStringView(name), int(plainToken.size() - 1));
        }
    }
    // One walk over the text serves all plain tokens at once, sorting the hits by token index.
    // They are kept apart until the loop below, so runs still come out token by token.
    std::vector<std::vector<Platform::TextRange>> plainRuns(plainToken.size());
    if (!plainNames.isEmpty()) {
        forEachWord(text, fullRange, [&](Platform::TextRange word) {
            const auto found = plainNames.constFind(QStringView(text).sliced(word.location, word.length));
            if (found != plainNames.cend())
                plainRuns[std::size_t(*found)].push_back(word);
        });
    }

    // Counts in step with `byToken`; it advances in the loop header so that `continue` does not
    // skip it.
    int index = 0;
    for (auto it = byToken.cbegin(); it != byToken.cend(); ++it, ++index) {
        const QColor color = colorOrFallback(colors, it.key(), defaultColor);
        if (plainToken[std::size_t(index)]) {
            for (const Platform::TextRange word : plainRuns[std::size_t(index)])
                runs.push_back({word, color});
            continue;
        }
        // One name that is not plain sends its whole token here. Names are escaped so that the dot
        // in `a.b` stands for itself.
        QStringList patterns;
        for (const QString& name : it.value())
            patterns.append(IcuRegex::escapedPattern(name));
        const auto regex = IcuRegex::compile(QStringLiteral("\\b(?:") + patterns.join(QLatin1Char('|')) + QStringLiteral(")\\b"));
        if (!regex)
            continue;
        regex->forEachMatch(text, fullRange, [&](const IcuRegex::Match& match) {
            runs.push_back({match.range(), color});
            return true;
        });
    }
}

std::optional<SyntaxHighlighter::Pass> SyntaxHighlighter::highlight(const QString& text, const QString& language,
                                                                   const ThemeColors& colors,
                                                                   std::optional<Platform::TextRange> range)
{
    if (text.isEmpty())
        return std::nullopt;
    const Platform::TextRange whole{0, text.size()};
    // A range is cut to the text: 20 units from 90 in a text of 100 units become 10 units from 90.
    const Platform::TextRange passRange = range ? range->intersected(whole) : whole;
    if (!passRange.isValid() || passRange.isEmpty() || (range && !range->intersects(whole)))
        return std::nullopt;
    std::optional<QHash<QString, QString>> names;
    // Engaged but empty asks pass() to read the names from `text`. That is the whole text even
    // when only a range is coloured, so a use in the range finds a declaration outside it.
    if (text.size() <= semanticLimit)
        names.emplace();
    return pass(text, passRange, std::move(names), language, colors);
}

std::optional<SyntaxHighlighter::Pass> SyntaxHighlighter::highlightPiece(const QString& piece, qsizetype pieceStart,
                                                                        qsizetype textLength, const QString& language,
                                                                        const ThemeColors& colors,
                                                                        const QHash<QString, QString>* declaredNames)
{
    if (piece.isEmpty())
        return std::nullopt;
    // The rules match within the range's bounds alone (opaque, anchoring
    // bounds), so the piece gives what the whole text gives there; only the
    // declared names need the whole text.
    const bool whole = pieceStart == 0 && piece.size() == textLength;
    // The names have three outcomes: a piece that is the whole text reads its own, a part takes a
    // copy of the caller's, and anything else gets none. An empty caller's set is not passed on,
    // since pass() would take it as a request to read declarations from the piece alone.
    std::optional<QHash<QString, QString>> names;
    if (textLength <= semanticLimit && whole)
        names.emplace();
    else if (textLength <= semanticLimit && declaredNames && !declaredNames->isEmpty())
        names = *declaredNames;
    auto result = pass(piece, Platform::TextRange{0, piece.size()}, std::move(names), language, colors);
    if (!result)
        return result;
    // The pass counted from the start of the piece, so its positions are moved into the whole
    // text: a run at 5 in a piece that starts at 1000 becomes 1005.
    result->range.location += pieceStart;
    for (ColorRun& run : result->runs)
        run.range.location += pieceStart;
    return result;
}

std::optional<SyntaxHighlighter::Pass> SyntaxHighlighter::pass(const QString& text, Platform::TextRange passRange,
                                                               std::optional<QHash<QString, QString>> names,
                                                               const QString& language, const ThemeColors& colors)
{
    Pass pass{passRange, {}, {}};
    const QColor fallback = defaultColor(colors);
    // The first run covers the whole range, so text that no rule matches gets the default colour.
    pass.runs.push_back({passRange, fallback});

    const auto& table = rules(language);
    std::vector<const Rule*> late;
    for (const Rule& rule : table) {
        // Strings and comments wait until the end, so that the `if` in `// if x` finishes in the
        // comment colour. Among themselves they keep the table's order.
        if (rule.token == QLatin1String("string") || rule.token == QLatin1String("comment")) {
            late.push_back(&rule);
            continue;
        }
        paintRule(text, passRange, rule, colorOrFallback(colors, rule.token, fallback), pass.runs);
    }
    if (!table.empty() && names && passRange.length <= semanticLimit) {
        // The names are kept in the result so that a caller can pass them to highlightPiece later.
        // Moving a non-empty set avoids another scan.
        pass.declaredNames = names->isEmpty() ? semanticSymbols(text, language) : std::move(*names);
        applySemanticSymbols(text, passRange, pass.declaredNames, colors, fallback, pass.runs);
    }
    for (const Rule* rule : late)
        paintRule(text, passRange, *rule, colorOrFallback(colors, rule->token, fallback), pass.runs);
    return pass;
}
