// The per-language rule tables of the regular-expression layer.
#include "SyntaxHighlighter.h"

#include <QStringList>

namespace {

using Span = SyntaxHighlighter::Span;

// The source form of one rule, before its pattern is compiled. The tables fill it by position, so
// `{pattern, "preprocessor", 0, true}` sets the group and then the line anchoring; a new field
// belongs at the end, or the existing entries would shift.
struct RuleSpec {
    const char16_t* pattern;
    const char* token;
    // The capture group that takes the colour: 0 paints the whole match, 1 only the first group,
    // which leaves surrounding brackets, keywords or quotes to other rules.
    int group = 0;
    // Needed by patterns that use `^` or `$` for each line; without it those would match at the
    // ends of the searched range only.
    bool lineAnchored = false;
    std::vector<Span> spans = {};
    bool unbounded = false;
};

// `close` stays empty because the opening quote also ends the span.
Span quoted(const char* quote) { return {Span::Quoted, QLatin1String(quote), {}}; }
Span delimited(const char* open, const char* close) { return {Span::Delimited, QLatin1String(open), QLatin1String(close)}; }
// Takes a QString since cLike hands on its line comment marker as one; `close` stays empty because
// the line's end closes the span.
Span toLineEnd(const QString& open) { return {Span::ToLineEnd, open, {}}; }

// Compiles the specs in the order given, and that order is kept because it decides which colour
// ends on top. The elements of an initializer list are const, so the spans are copied, while the
// compiled pattern is moved.
std::vector<SyntaxHighlighter::Rule> compileAll(std::initializer_list<RuleSpec> specs)
{
    std::vector<SyntaxHighlighter::Rule> rules;
    for (const RuleSpec& rule : specs) {
        // A pattern that fails to compile is left out; the table goes on.
        if (auto re = IcuRegex::compile(QString::fromUtf16(rule.pattern),
                                        rule.lineAnchored ? IcuRegex::LineAnchors : IcuRegex::NoOptions))
            rules.push_back({std::move(*re), QLatin1String(rule.token), rule.group, rule.spans, rule.unbounded});
    }
    return rules;
}

// Splits a blank-separated list. Long lists are written as adjacent literals that the compiler
// joins, so each literal but the last must end in a blank: without it `subscript ` and `typealias`
// would become one word.
QStringList words(const char* list) { return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Extensions with the same rules share a value here, and each value has one case in buildRules.
enum class Table { None, Swift, Script, Python, CFamily, JavaFamily, Shell, Sql, Json, Markup, Style, Markdown, Ruby, Php, Lua, R, Yaml, Settings };

// Finds the table for an extension. The lookup is case-sensitive, so `CPP` gives None just as an
// unknown key does, and None means no rules at all.
Table tableFor(const QString& key)
{
    static const QHash<QString, Table> tables = [] {
        QHash<QString, Table> map;
        const auto add = [&map](Table table, std::initializer_list<const char*> keys) {
            for (const char* key : keys)
                map.insert(QLatin1String(key), table);
        };
        add(Table::Swift, {"swift"});
        add(Table::Script, {"js", "jsx", "ts", "tsx", "mjs", "cjs"});
        add(Table::Python, {"py", "pyw"});
        add(Table::CFamily, {"c", "cc", "cpp", "cxx", "h", "hpp", "hh", "m", "mm"});
        // Sharing a table covers the rules only. `go` and `rs` still have declaration patterns of
        // their own in declarationPatterns, so a new key may need an entry in both places.
        add(Table::JavaFamily, {"java", "kt", "kts", "cs", "go", "rs", "scala"});
        add(Table::Shell, {"sh", "bash", "zsh", "fish"});
        add(Table::Sql, {"sql"});
        add(Table::Json, {"json", "jsonc", "json5"});
        // `vue` and `svelte` are coloured as markup, yet unlike `html` they are not listed among
        // the keys without declarations, so the generic declaration patterns apply to them.
        add(Table::Markup, {"html", "htm", "xhtml", "xml", "plist", "vue", "svelte"});
        add(Table::Style, {"css", "scss", "sass", "less"});
        add(Table::Markdown, {"md", "markdown", "mdown", "mkd"});
        add(Table::Ruby, {"rb", "rake", "gemspec"});
        add(Table::Php, {"php", "phtml"});
        add(Table::Lua, {"lua"});
        add(Table::R, {"r"});
        add(Table::Yaml, {"yaml", "yml"});
        add(Table::Settings, {"toml", "ini", "conf", "cfg", "properties"});
        return map;
    }();
    return tables.value(key, Table::None);
}

} // namespace

// Builds the table for languages of C-like shape, including those with `#` or `--` comments. Broad
// rules come first and narrower ones after, because later runs are painted over earlier ones.
std::vector<SyntaxHighlighter::Rule> SyntaxHighlighter::cLike(const QStringList& keywords, const QStringList& control,
                                                              const QString& lineComment, bool blockComment,
                                                              bool preprocessor, bool decorator)
{
    // These three guess from shape alone and count on being painted over. In `if (x)` the first
    // one takes `if` for a call, and the control keyword rule then covers it.
    std::vector<Rule> rules = compileAll({
        {uR"(\b([A-Za-z_][A-Za-z0-9_]*)\s*\()", "function", 1},
        {uR"(\b[A-Z][A-Za-z0-9_]*\b)", "type"},
        {uR"(\.([A-Za-z_][A-Za-z0-9_]*))", "property", 1},
    });
    const auto append = [&rules](std::vector<Rule> more) {
        for (auto& rule : more)
            rules.push_back(std::move(rule));
    };
    // The words go into the pattern unescaped, so a list may hold plain words only. The `\b` on
    // both sides keeps `int` from matching inside `print`, and it also makes the order of the
    // words irrelevant: for `init`, an earlier `in` fails at the boundary and the search goes on
    // to the longer word.
    const auto wordRule = [](const QStringList& list, const char* token) {
        std::vector<Rule> out;
        if (auto re = IcuRegex::compile(QStringLiteral("\\b(?:") + list.join(QLatin1Char('|')) + QStringLiteral(")\\b")))
            out.push_back({std::move(*re), QLatin1String(token), 0, {}, false});
        return out;
    };
    // An empty list would yield `\b(?:)\b`, which matches nothing at all at each word boundary.
    if (!keywords.isEmpty())
        append(wordRule(keywords, "keyword"));
    // Added after the keywords, so a word found in both lists ends in the control colour.
    if (!control.isEmpty())
        append(wordRule(control, "controlKeyword"));
    if (decorator)
        append(compileAll({{u"@[A-Za-z_][A-Za-z0-9_]*", "decorator"}}));
    // Line anchoring lets directives below the first line match. The match starts at the line's
    // beginning, so the indentation before `#include` belongs to the run.
    if (preprocessor)
        append(compileAll({{uR"(^\s*#[A-Za-z_]+)", "preprocessor", 0, true}}));
    // These follow the word lists so that they win over them: `nil` is listed as a keyword for the
    // C family but ends as a constant. The declaration rules paint group 1 alone, so in `class
    // Foo` the keyword keeps its colour and `Foo` becomes a type. In the string patterns `\\.`
    // takes a backslash together with the next character, which keeps `"a\"b"` one match.
    append(compileAll({
        {uR"(\b(?:true|false|nil|null|None|True|False|YES|NO|undefined)\b)", "constant"},
        {uR"(\b(?:class|struct|enum|protocol|actor|extension|interface|trait|namespace|type)\s+([A-Za-z_][A-Za-z0-9_]*))",
         "type", 1},
        {uR"(\b(?:func|function|def|fun|fn)\s+([A-Za-z_][A-Za-z0-9_]*))", "function", 1},
        {uR"(\b(?:let|var|const|val)\s+([A-Za-z_][A-Za-z0-9_]*))", "variable", 1},
        {uR"(\bcase\s+([A-Za-z_][A-Za-z0-9_]*))", "constant", 1},
        {uR"(\b(?:0x[0-9A-Fa-f]+|0b[01]+|\d+(?:\.\d+)?(?:[eE][+-]?\d+)?)\b)", "number"},
        {uR"re("(?:\\.|[^"\\])*")re", "string", 0, false, {quoted("\"")}},
        {uR"re('(?:\\.|[^'\\])*')re", "string", 0, false, {quoted("'")}},
        {uR"re(`(?:\\.|[^`\\])*`)re", "string", 0, false, {quoted("`")}},
    }));
    // The marker is escaped because it comes in as plain text. The `.` does not match a line
    // break, so the comment ends with its line.
    if (auto re = IcuRegex::compile(IcuRegex::escapedPattern(lineComment) + QStringLiteral(".*"), IcuRegex::LineAnchors))
        rules.push_back({std::move(*re), QStringLiteral("comment"), 0, {toLineEnd(lineComment)}});
    if (blockComment)
        append(compileAll({{uR"(/\*[\s\S]*?\*/)", "comment", 0, false, {delimited("/*", "*/")}}}));
    return rules;
}

// Builds the table for one key. rules() calls it on a cache miss and keeps the result, so the cost
// of compiling is paid once per key.
std::vector<SyntaxHighlighter::Rule> SyntaxHighlighter::buildRules(const QString& language)
{
    const QString slashes = QStringLiteral("//");
    const QString hash = QStringLiteral("#");
    switch (tableFor(language)) {
    case Table::None:
        return {};
    case Table::Swift:
        return cLike(words("actor class deinit enum extension func import init let operator protocol struct subscript "
                           "typealias var fileprivate internal private public open static final override mutating "
                           "nonmutating lazy weak unowned required convenience dynamic indirect optional some any"),
                     words("as associatedtype async await break case catch continue default defer do else fallthrough "
                           "for guard if in is nil repeat rethrows return self super switch throw throws try where while"),
                     slashes, true, true, true);
    // The preprocessor flag is off, so a line that begins with a private field such as `#count` is
    // not taken for a directive.
    case Table::Script:
        return cLike(words("class const extends function import export from let var interface type enum implements "
                           "public private protected readonly namespace declare static get set any unknown never"),
                     words("async await break case catch continue debugger default delete do else false finally for if "
                           "in instanceof new null of return super switch this throw true try typeof undefined void "
                           "while with yield as"),
                     slashes, true, false, true);
    // There is no rule for triple quotes. `"""abc"""` is matched by the ordinary string rule as
    // `""`, `"abc"` and `""`, which together cover it.
    case Table::Python:
        return cLike(words("class def import from as global nonlocal lambda"),
                     words("and assert async await break continue del elif else except False finally for if in is "
                           "None not or pass raise return True try while with yield"),
                     hash, false, false, false);
    case Table::CFamily:
        return cLike(words("auto char class const constexpr double enum extern float inline int long namespace new "
                           "operator private protected public register short signed sizeof static struct template "
                           "typedef typename union unsigned using virtual void volatile override final delete BOOL YES "
                           "NO nil self"),
                     words("break case catch continue default do else false for goto if return switch throw true try "
                           "while"),
                     slashes, true, true, false);
    case Table::JavaFamily:
        return cLike(words("abstract class const data enum extends fun func implements import interface internal let "
                           "object override package private protected public sealed static struct type val var void"),
                     words("as async await break case catch continue default do else false finally for if in is new "
                           "nil null return super switch this throw throws true try when while"),
                     slashes, true, false, true);
    case Table::Shell:
        return cLike(words("alias export function local readonly typeset"),
                     words("case do done elif else esac fi for if in return select then time until while true false"),
                     hash, false, false, false);
    // In `values (1)` the call rule first paints `values` as a function, and the keyword list then
    // covers it.
    case Table::Sql:
        return cLike(words("select from where insert into values update set delete create table drop alter join left "
                           "right inner outer on group by order having limit offset distinct union as index primary "
                           "key foreign references"),
                     words("and or not null true false case when then else end"), QStringLiteral("--"), true, false,
                     false);
    // The lookahead tells a key from a value by the colon after it and keeps that colon out of the
    // match. Its span kind is QuotedKey for the same reason: the closing quote alone does not make
    // a match.
    case Table::Json:
        return compileAll({
            {uR"re("((?:\\.|[^"\\])*)"(?=\s*:))re", "attribute", 1, false, {{Span::QuotedKey, QStringLiteral("\""), {}}}},
            {uR"re("(?:\\.|[^"\\])*")re", "string", 0, false, {quoted("\"")}},
            {uR"(\b-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?\b)", "number"},
            {uR"(\b(?:true|false|null)\b)", "constant"},
        });
    // The second comment rule is for forms such as `<!DOCTYPE html>` and ends at the first `>`.
    // For `<!-- a > b -->` it would stop too early, and the first rule is what covers the rest.
    // Tags paint group 1, so `</div>` colours `div` and leaves the brackets.
    case Table::Markup:
        return compileAll({
            {uR"(<!--[\s\S]*?-->)", "comment", 0, false, {delimited("<!--", "-->")}},
            {uR"(<![^>]*>)", "comment", 0, false, {delimited("<!", ">")}},
            {uR"(</?([A-Za-z][A-Za-z0-9:-]*))", "tag", 1},
            {uR"(\b([A-Za-z_:][A-Za-z0-9_:.-]*)(?=\s*=))", "attribute", 1},
            {uR"re("(?:\\.|[^"\\])*")re", "string", 0, false, {quoted("\"")}},
            {uR"re('(?:\\.|[^'\\])*')re", "string", 0, false, {quoted("'")}},
        });
    // A hash colour needs three to eight hex digits and then a word boundary, so `#fff` matches
    // while `#abcdefg` does not. The last rule takes the unit along with the number, as in
    // `1.5em`.
    case Table::Style:
        return compileAll({
            {uR"(/\*[\s\S]*?\*/)", "comment", 0, false, {delimited("/*", "*/")}},
            {uR"(@[A-Za-z-]+)", "decorator"},
            {uR"(([-A-Za-z]+)(?=\s*:))", "property", 1},
            {uR"(#[0-9A-Fa-f]{3,8}\b)", "number"},
            {uR"re("(?:\\.|[^"\\])*")re", "string", 0, false, {quoted("\"")}},
            {uR"(\b\d+(?:\.\d+)?(?:px|em|rem|%|vh|vw|s|ms)?\b)", "number"},
        });
    // Each rule here is unbounded, because headings, code and links can hold commas or braces in
    // forms that no span kind describes. The look-arounds keep the single-star rule off `**a**`:
    // the first star is followed by another star, and the second has a star before it. A heading
    // needs one to six `#` and a blank, so `##Title` is left alone.
    case Table::Markdown:
        return compileAll({
            {uR"(^#{1,6} .*$)", "keyword", 0, true, {}, true},
            {u"`[^`\\n]+`", "string", 0, false, {}, true},
            {u"\\*\\*[^*\\n]+\\*\\*", "function", 0, false, {}, true},
            {u"(?<!\\*)\\*[^*\\n]+\\*(?!\\*)", "type", 0, false, {}, true},
            {u"\\[[^\\]\\n]*\\]\\([^\\)\\n]*\\)", "property", 0, false, {}, true},
            {uR"(^> .*$)", "comment", 0, true, {}, true},
        });
    // The strings come after the comment rule, so in `x = "#{n}"` the comment run that starts at
    // `#` is covered again by the string.
    case Table::Ruby:
        return compileAll({
            {u"#.*", "comment", 0, true, {toLineEnd(QStringLiteral("#"))}},
            {uR"re("(?:\\.|[^"\\])*")re", "string", 0, false, {quoted("\"")}},
            {uR"re('(?:\\.|[^'\\])*')re", "string", 0, false, {quoted("'")}},
            {uR"(:[A-Za-z_][A-Za-z0-9_!?]*)", "constant"},
            {uR"(@[A-Za-z_][A-Za-z0-9_]*)", "variable"},
            {uR"(\b(?:class|module|def|end|if|elsif|else|unless|while|until|for|do|begin|rescue|ensure|yield|return|require|include|extend|attr_accessor|attr_reader|attr_writer|self|nil|true|false|and|or|not|then|case|when|super|alias|undef|defined\?|lambda|proc)\b)",
             "keyword"},
            {uR"(\b\d+(?:\.\d+)?\b)", "number"},
        });
    case Table::Php:
        return compileAll({
            {uR"(//.*|#.*|/\*[\s\S]*?\*/)", "comment", 0, true,
             {toLineEnd(QStringLiteral("//")), toLineEnd(QStringLiteral("#")), delimited("/*", "*/")}},
            {uR"(\$[A-Za-z_][A-Za-z0-9_]*)", "variable"},
            {uR"(\b(?:function|class|interface|trait|public|private|protected|static|const|return|if|else|elseif|foreach|for|while|do|switch|case|break|continue|new|echo|print|namespace|use|extends|implements|abstract|final|try|catch|finally|throw|as|instanceof|true|false|null)\b)",
             "keyword"},
            {uR"re("(?:\\.|[^"\\])*")re", "string", 0, false, {quoted("\"")}},
            {uR"re('(?:\\.|[^'\\])*')re", "string", 0, false, {quoted("'")}},
            {uR"(\b\d+(?:\.\d+)?\b)", "number"},
        });
    // The line rule alone would colour just the first line of a `--[[` comment, so the block rule
    // covers the lines below it.
    case Table::Lua:
        return compileAll({
            {uR"(--\[\[[\s\S]*?\]\])", "comment", 0, false, {delimited("--[[", "]]")}},
            {u"--.*", "comment", 0, true, {toLineEnd(QStringLiteral("--"))}},
            {uR"(\[\[[\s\S]*?\]\])", "string", 0, false, {delimited("[[", "]]")}},
            {uR"re("(?:\\.|[^"\\])*")re", "string", 0, false, {quoted("\"")}},
            {uR"re('(?:\\.|[^'\\])*')re", "string", 0, false, {quoted("'")}},
            {uR"(\b(?:and|break|do|else|elseif|end|false|for|function|goto|if|in|local|nil|not|or|repeat|return|then|true|until|while)\b)",
             "keyword"},
            {uR"(\b\d+(?:\.\d+)?\b)", "number"},
        });
    // `%>%` has its own alternative because `>` is not a letter; named operators such as `%in%`
    // fall to the last one.
    case Table::R:
        return compileAll({
            {u"#.*", "comment", 0, true, {toLineEnd(QStringLiteral("#"))}},
            {uR"re("(?:\\.|[^"\\])*")re", "string", 0, false, {quoted("\"")}},
            {uR"re('(?:\\.|[^'\\])*')re", "string", 0, false, {quoted("'")}},
            {uR"(\b(?:function|if|else|for|while|repeat|break|next|return|in|library|require|TRUE|FALSE|NULL|NA|NaN|Inf)\b)",
             "keyword"},
            {uR"(<-|->|%>%|%[A-Za-z]+%)", "operator"},
            {uR"(\b\d+(?:\.\d+)?\b)", "number"},
        });
    // The key must be the first thing on its line, so in `at: 12:30` only `at` becomes an
    // attribute, although `12` is followed by a colon too.
    case Table::Yaml:
        return compileAll({
            {u"#.*", "comment", 0, true, {toLineEnd(QStringLiteral("#"))}},
            {uR"(^\s*([A-Za-z0-9_.-]+)(?=\s*:))", "attribute", 1, true},
            {uR"re("(?:\\.|[^"\\])*")re", "string", 0, false, {quoted("\"")}},
            {uR"re('(?:\\.|[^'\\])*')re", "string", 0, false, {quoted("'")}},
            {uR"(\b(?:true|false|null|yes|no|on|off)\b)", "constant"},
            {uR"(\b\d+(?:\.\d+)?\b)", "number"},
        });
    // A comment may have only white space before its mark, so the `#` in `color = #fff` starts
    // none. Comments and section headings are unbounded: they begin at a line's start and not at a
    // fixed opening text, which no span kind can express.
    case Table::Settings:
        return compileAll({
            {uR"(^\s*[#;].*$)", "comment", 0, true, {}, true},
            {uR"(^\s*\[[^\]]+\])", "type", 0, true, {}, true},
            {uR"(^\s*([A-Za-z0-9_.-]+)(?=\s*=))", "attribute", 1, true},
            {uR"re("(?:\\.|[^"\\])*")re", "string", 0, false, {quoted("\"")}},
            {uR"re('(?:\\.|[^'\\])*')re", "string", 0, false, {quoted("'")}},
            {uR"(\b(?:true|false|yes|no|on|off)\b)", "constant"},
            {uR"(\b\d+(?:\.\d+)?\b)", "number"},
        });
    }
    // Each value returns from its case above. One added to the enum without a case would end here
    // with an empty table, leaving its text in the default colour and without declared names.
    return {};
}
