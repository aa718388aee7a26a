// Language identifiers, grammars and the pack source of the tree-sitter layer.
#include "TreeSitterHighlighter.h"

#include "DynamicGrammarLoader.h"
#include "GrammarCatalog.h"
#include "LinkedGrammars.h"
#include "TreeSitterSupport.h"


namespace {

// Resolves a file extension to a language identifier and that identifier to a tree-sitter grammar.
// The extension goes through one static table; the identifier then goes to the current pack
// source, and to the linked grammars when the source does not list it. The pack source is shared
// by the whole process and can be replaced at run time, so a mutex guards it and each lookup works
// on its own copy. The instance method that reports symbol support takes the same path but loads
// no grammar.
const QHash<QString, QString>& extensionTable()
{
    // Built on the first call, which the language makes thread-safe, and only read afterwards, so
    // the returned reference can be used without a lock.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> map;
        // Extensions must be given in lower case and without a dot, because the lookup lowercases
        // what it is asked for. An extension added twice keeps the later identifier.
        const auto add = [&map](std::initializer_list<const char*> extensions, const char* id) {
            for (const char* extension : extensions)
                map.insert(QLatin1String(extension), QLatin1String(id));
        };
        add({"py", "pyw"}, "python");
        add({"json", "jsonc"}, "json");
        add({"js", "mjs", "cjs", "jsx"}, "javascript");
        add({"ts"}, "typescript");
        add({"tsx"}, "tsx");
        // Headers ending in "h" count as C, even in a C++ project.
        add({"c", "h"}, "c");
        add({"cc", "cpp", "cxx", "c++", "hh", "hpp", "hxx"}, "cpp");
        add({"css"}, "css");
        add({"go"}, "go");
        add({"rs"}, "rust");
        add({"swift"}, "swift");
        add({"java"}, "java");
        add({"kt", "kts"}, "kotlin");
        add({"cs"}, "csharp");
        add({"php", "phtml"}, "php");
        add({"lua"}, "lua");
        add({"r"}, "r");
        add({"yaml", "yml"}, "yaml");
        add({"m", "mm"}, "objc");
        add({"scala", "sc"}, "scala");
        add({"rb", "rake", "gemspec"}, "ruby");
        add({"html", "htm", "xhtml"}, "html");
        add({"xml", "plist", "svg"}, "xml");
        add({"scss", "sass", "less"}, "scss");
        add({"toml"}, "toml");
        add({"ini", "conf", "cfg", "properties"}, "ini");
        add({"sh", "bash", "zsh", "fish"}, "bash");
        add({"md", "markdown", "mdown", "mkd"}, "markdown");
        add({"sql"}, "sql");
        return map;
    }();
    return table;
}

// No INI grammar is linked: "ini" has an identifier but no grammar, so its
// files are coloured by the regular-expression layer alone.
const TSLanguage* linkedGrammar(const QString& id)
{
    using Entry = const TSLanguage* (*)();
    // Holds the entry functions, so a grammar is fetched only when asked for. Identifiers such as
    // "rust", "kotlin" or "bash" have extensions above but no entry here, so they get a grammar
    // only from a pack source that lists them.
    static const QHash<QString, Entry> entries = {
        {QStringLiteral("python"), tree_sitter_python},   {QStringLiteral("json"), tree_sitter_json},
        {QStringLiteral("javascript"), tree_sitter_javascript}, {QStringLiteral("typescript"), tree_sitter_typescript},
        {QStringLiteral("tsx"), tree_sitter_tsx},         {QStringLiteral("c"), tree_sitter_c},
        {QStringLiteral("cpp"), tree_sitter_cpp},         {QStringLiteral("css"), tree_sitter_css},
        {QStringLiteral("go"), tree_sitter_go},           {QStringLiteral("swift"), tree_sitter_swift},
        {QStringLiteral("java"), tree_sitter_java},       {QStringLiteral("lua"), tree_sitter_lua},
        {QStringLiteral("r"), tree_sitter_r},             {QStringLiteral("yaml"), tree_sitter_yaml},
        {QStringLiteral("html"), tree_sitter_html},       {QStringLiteral("xml"), tree_sitter_xml},
        {QStringLiteral("scss"), tree_sitter_scss},       {QStringLiteral("toml"), tree_sitter_toml},
        {QStringLiteral("markdown"), tree_sitter_markdown},
    };
    // An unknown identifier gives a null function pointer, which must be tested before the call.
    const Entry entry = entries.value(id);
    return entry ? entry() : nullptr;
}

std::mutex packSourceMutex;

// The caller must hold packSourceMutex for as long as it uses the reference. The first call
// installs the bundled source.
TreeSitterHighlighter::PackSource& packSourceLocked()
{
    static TreeSitterHighlighter::PackSource source = TreeSitterHighlighter::bundledPackSource();
    return source;
}

// Returns a copy so that the source's functions run after the lock is released: a slow grammar
// load then blocks nobody, and a replacement does not disturb a lookup already under way.
TreeSitterHighlighter::PackSource currentPackSource()
{
    std::lock_guard lock(packSourceMutex);
    return packSourceLocked();
}

} // namespace

std::optional<QString> TreeSitterHighlighter::languageID(const QString& extension)
{
    const auto& table = extensionTable();
    const auto it = table.constFind(extension.toLower());
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

const QSet<QString>& TreeSitterHighlighter::supportedExtensions()
{
    static const QSet<QString> extensions = [] {
        const auto& table = extensionTable();
        return QSet<QString>(table.keyBegin(), table.keyEnd());
    }();
    return extensions;
}

TreeSitterHighlighter::PackSource TreeSitterHighlighter::bundledPackSource()
{
    PackSource source;
    source.lists = [](const QString& id) { return GrammarCatalog::shared().entry(id).has_value(); };
    source.language = [](const QString& id) -> const TSLanguage* {
        const auto& catalog = GrammarCatalog::shared();
        const auto entry = catalog.entry(id);
        const QUrl url = catalog.bundledPackURLs().value(id);
        if (!entry || url.isEmpty())
            return nullptr;
        return DynamicGrammarLoader::shared().language(id, url, entry->symbol);
    };
    source.isInstalled = [](const QString& id) { return GrammarCatalog::shared().isBundled(id); };
    return source;
}

void TreeSitterHighlighter::setPackSource(PackSource source)
{
    std::lock_guard lock(packSourceMutex);
    packSourceLocked() = std::move(source);
}

const TSLanguage* TreeSitterHighlighter::language(const QString& extension)
{
    const auto id = languageID(extension);
    if (!id)
        return nullptr;
    const PackSource source = currentPackSource();
    // Once the source lists a language its answer is final: a null grammar is returned as it is,
    // without trying the linked one.
    if (source.lists && source.lists(*id))
        return source.language ? source.language(*id) : nullptr;
    return linkedGrammar(*id);
}

bool TreeSitterHighlighter::supportsSymbols(const QString& extension) const
{
    const auto id = languageID(extension);
    if (!id)
        return false;
    const PackSource source = currentPackSource();
    // A listed language that is not installed has no symbols yet. A source without an isInstalled
    // function counts as having nothing installed.
    if (source.lists && source.lists(*id) && !(source.isInstalled && source.isInstalled(*id)))
        return false;
    return TreeSitterSupport::hasQuery(TreeSitterSupport::QueryKind::Tags, *id);
}
