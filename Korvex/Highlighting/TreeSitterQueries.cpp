/*
 * Builds four lookup tables that map a language identifier to the text of its tree-sitter query,
 * read from files in the application's resources. Each accessor spells out which files make up
 * which language's text, and a shared builder reads and joins them in the listed order. A table is
 * filled on the first call of its accessor and kept for the rest of the program, so the returned
 * references stay valid and later calls touch no file. The texts are plain strings here; nothing
 * in this code compiles or checks them.
 */
#include "TreeSitterQueries.h"

#include <Platform/Foundation/Bundle.h>

#include <QFile>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace {

using Sources = std::initializer_list<std::pair<const char*, std::initializer_list<const char*>>>;

// A file that can't be opened gives a null string and a warning, not an error for the caller, so
// one absent file doesn't stop the rest of the table from being built.
QString readQuery(const QString& relativePath)
{
    QFile file(Platform::Bundle::resourcesDirectory() + QStringLiteral("/queries/") + relativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("tree-sitter query %s is missing", qPrintable(relativePath));
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Files are read once per mention, not once per path: "c/highlights.scm" is read for "c", for
// "cpp" and again for "objc". The order of a language's files is kept, which decides the order of
// the patterns in the joined query.
QHash<QString, QString> build(Sources sources)
{
    QHash<QString, QString> table;
    for (const auto& [id, files] : sources) {
        QStringList texts;
        for (const char* file : files)
            texts.append(readQuery(QLatin1String(file)));
        // The newline keeps the last line of one file apart from the first of the next; without
        // it, a comment ending a file that has no final line break would swallow the start of the
        // following text. An unreadable file leaves an empty piece, and the language still gets
        // its entry.
        table.insert(QLatin1String(id), texts.join(QLatin1Char('\n')));
    }
    return table;
}

// One language's own text: "<id>/<kind>.scm".
#define OWN(id, kind) {id, {id "/" kind ".scm"}}

} // namespace

// The tables list shared texts in front of the more specific ones. For "tsx" the result is the
// JavaScript text, then the JSX one, then TypeScript's, so TypeScript's patterns have the highest
// pattern numbers and their captures on a node come after the others.
const QHash<QString, QString>& TreeSitterQueries::highlights()
{
    // Initialization of a function-local static runs once even when several threads arrive
    // together; the others wait until the files have been read.
    static const QHash<QString, QString> table = build({
        OWN("python", "highlights"),
        OWN("json", "highlights"),
        {"javascript", {"javascript/highlights.scm", "javascript/highlights-jsx.scm", "javascript/highlights-params.scm"}},
        {"typescript", {"javascript/highlights.scm", "typescript/highlights.scm"}},
        {"tsx", {"javascript/highlights.scm", "javascript/highlights-jsx.scm", "typescript/highlights.scm"}},
        OWN("c", "highlights"),
        {"cpp", {"c/highlights.scm", "cpp/highlights.scm"}},
        OWN("css", "highlights"),
        OWN("go", "highlights"),
        OWN("swift", "highlights"),
        OWN("java", "highlights"),
        OWN("lua", "highlights"),
        OWN("r", "highlights"),
        OWN("yaml", "highlights"),
        OWN("html", "highlights"),
        OWN("xml", "highlights"),
        // The SCSS text only adds to the CSS one (property names, selectors and
        // values come from the CSS text).
        {"scss", {"css/highlights.scm", "scss/highlights.scm"}},
        OWN("toml", "highlights"),
        OWN("markdown", "highlights"),
        {"objc", {"c/highlights.scm", "objc/highlights.scm"}},
        OWN("csharp", "highlights"),
        OWN("rust", "highlights"),
        OWN("kotlin", "highlights"),
        OWN("php", "highlights"),
        OWN("scala", "highlights"),
        OWN("ruby", "highlights"),
        OWN("bash", "highlights"),
        OWN("sql", "highlights"),
    });
    return table;
}

// "cpp" and "tsx" have no fold text of their own here and borrow the C and TypeScript ones whole,
// while "scss" uses its own file without the CSS one. A lookup for "go" or "json" finds no entry.
const QHash<QString, QString>& TreeSitterQueries::folds()
{
    static const QHash<QString, QString> table = build({
        OWN("bash", "folds"),
        OWN("c", "folds"),
        {"cpp", {"c/folds.scm"}},
        OWN("csharp", "folds"),
        OWN("html", "folds"),
        OWN("java", "folds"),
        OWN("javascript", "folds"),
        OWN("kotlin", "folds"),
        OWN("lua", "folds"),
        OWN("markdown", "folds"),
        OWN("php", "folds"),
        OWN("python", "folds"),
        OWN("ruby", "folds"),
        OWN("scss", "folds"),
        OWN("sql", "folds"),
        OWN("swift", "folds"),
        OWN("toml", "folds"),
        OWN("typescript", "folds"),
        {"tsx", {"typescript/folds.scm"}},
        OWN("xml", "folds"),
        OWN("yaml", "folds"),
    });
    return table;
}

// Borrowing works as for folds: "cpp" takes the C text and "tsx" the TypeScript one.
const QHash<QString, QString>& TreeSitterQueries::locals()
{
    static const QHash<QString, QString> table = build({
        OWN("python", "locals"),
        OWN("javascript", "locals"),
        OWN("typescript", "locals"),
        {"tsx", {"typescript/locals.scm"}},
        OWN("c", "locals"),
        {"cpp", {"c/locals.scm"}},
        OWN("swift", "locals"),
        OWN("java", "locals"),
        OWN("lua", "locals"),
        OWN("r", "locals"),
        OWN("yaml", "locals"),
        OWN("html", "locals"),
        OWN("xml", "locals"),
        OWN("toml", "locals"),
        OWN("csharp", "locals"),
        OWN("kotlin", "locals"),
        OWN("php", "locals"),
        OWN("ruby", "locals"),
        OWN("bash", "locals"),
    });
    return table;
}

// Unlike the other tables, "cpp" has its own text here and doesn't include C's, so a change to
// "c/tags.scm" reaches "c" and "objc" only.
const QHash<QString, QString>& TreeSitterQueries::tags()
{
    static const QHash<QString, QString> table = build({
        OWN("python", "tags"),
        OWN("javascript", "tags"),
        OWN("typescript", "tags"),
        {"tsx", {"typescript/tags.scm"}},
        OWN("c", "tags"),
        OWN("cpp", "tags"),
        OWN("go", "tags"),
        OWN("swift", "tags"),
        OWN("java", "tags"),
        OWN("lua", "tags"),
        OWN("r", "tags"),
        {"objc", {"c/tags.scm"}},
        OWN("csharp", "tags"),
        OWN("rust", "tags"),
        OWN("kotlin", "tags"),
        OWN("php", "tags"),
        OWN("scala", "tags"),
        OWN("ruby", "tags"),
    });
    return table;
}
