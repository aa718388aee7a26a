// Self-test of the grammar packs: the manifest lists the optional languages,
// each listed pack lies in the application's pack folder, opens with the
// dynamic loader and exports its entry function, the grammar manager calls it
// installed, and asking for one language loads that pack and no other.
#include "SelfTestRunner.h"

#include "RunnerOutput.h"

#include <Korvex/Highlighting/DynamicGrammarLoader.h>
#include <Korvex/Highlighting/GrammarCatalog.h>
#include <Korvex/Highlighting/GrammarManager.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <dlfcn.h>

namespace {

const QStringList optionalLanguages = {"sql", "csharp", "kotlin", "objc", "scala", "ruby", "bash", "rust", "php"};
const QString probeLanguage = QStringLiteral("sql");

void failLine(const QString& name, const QString& detail = {})
{
    RunnerOutput::line(detail.isEmpty() ? QStringLiteral("FAIL ") + name : QStringLiteral("FAIL %1: %2").arg(name, detail));
    ++SelfTestRunner::failures;
}

QString listForm(QStringList identifiers)
{
    identifiers.sort();
    QStringList quoted;
    for (const QString& identifier : identifiers)
        quoted << QLatin1Char('"') + identifier + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Opens the library now-bound with local symbols, looks the symbol up and closes it again.
bool exportsEntry(const QString& path, const QString& symbol)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    const bool found = dlsym(handle, symbol.toUtf8().constData()) != nullptr;
    dlclose(handle);
    return found;
}

} // namespace

void SelfTestRunner::testDynamicGrammarPipeline()
{
    const GrammarCatalog& catalog = GrammarCatalog::shared();
    GrammarManager& manager = GrammarManager::shared();

    QStringList listed = catalog.manifest() ? catalog.manifest()->languages.keys() : QStringList();
    listed.sort();
    const QSet<QString> listedSet(listed.begin(), listed.end());
    const bool allListed = std::ranges::all_of(optionalLanguages, [&](const QString& id) { return listedSet.contains(id); });
    check(allListed, QStringLiteral("Grammar manifest lists optional languages"), [&] { return listed.join(','); });

    // On Linux the application's pack folder stands where a bundle keeps its frameworks.
    const QString packFolder = GrammarCatalog::bundledPackDirectory();
    for (const QString& id : listed) {
        const auto entry = catalog.manifest() ? catalog.entry(id) : std::nullopt;
        const auto url = entry ? manager.resolvedURL(id) : std::nullopt;
        if (!catalog.manifest() || !entry || !url) {
            failLine(QStringLiteral("Bundled grammar pack is present: ") + id);
            continue;
        }
        const QString path = url->toLocalFile();
        const QString shipsName = QStringLiteral("Grammar pack ships inside the app bundle: ") + id;
        if (!packFolder.isEmpty() && path.startsWith(packFolder + QLatin1Char('/')))
            RunnerOutput::line(QStringLiteral("PASS ") + shipsName);
        else
            failLine(shipsName, path);
        const QString loadsName = QStringLiteral("Bundled grammar loads with dlopen: ") + id;
        if (exportsEntry(path, entry->symbol))
            RunnerOutput::line(QStringLiteral("PASS ") + loadsName);
        else
            failLine(loadsName, QFileInfo(path).fileName() + QStringLiteral(" -> ") + entry->symbol);
        check(manager.state(id) == GrammarState::installed, QStringLiteral("Bundled grammar reports installed: ") + id);
    }

    const QStringList before = DynamicGrammarLoader::shared().loadedLanguageIDs();
    manager.language(probeLanguage);
    const QStringList after = DynamicGrammarLoader::shared().loadedLanguageIDs();
    QSet<QString> expected(before.begin(), before.end());
    expected.insert(probeLanguage);
    check(QSet<QString>(after.begin(), after.end()) == expected, QStringLiteral("Only the requested grammar is dlopen'd"),
          [&] { return QStringLiteral("before=%1 after=%2").arg(listForm(before), listForm(after)); });

    RunnerOutput::line(QStringLiteral("SKIP grammar download pipeline (external tools disabled)"));
}
