/*
 * Loads grammar libraries and remembers them by language identifier. A lookup tries the map first
 * and falls to load() on a miss, while reload() goes there directly; load() stores a result only
 * after the entry function has returned a grammar.
 */
#include "DynamicGrammarLoader.h"

#include <QFile>

#include <dlfcn.h>

DynamicGrammarLoader& DynamicGrammarLoader::shared()
{
    static DynamicGrammarLoader loader;
    return loader;
}

const TSLanguage* DynamicGrammarLoader::language(const QString& languageID, const QUrl& url, const QString& symbol)
{
    {
        // The block ends the lock before load(), which takes the same non-recursive mutex. Two
        // threads may therefore both miss and load; the later insert wins, and both grammars stay
        // usable.
        std::lock_guard lock(m_lock);
        if (const auto it = m_languages.constFind(languageID); it != m_languages.constEnd())
            return *it;
    }
    return load(languageID, url, symbol);
}

const TSLanguage* DynamicGrammarLoader::reload(const QString& languageID, const QUrl& url, const QString& symbol)
{
    return load(languageID, url, symbol);
}

QStringList DynamicGrammarLoader::loadedLanguageIDs() const
{
    std::lock_guard lock(m_lock);
    return m_languages.keys();
}

const TSLanguage* DynamicGrammarLoader::load(const QString& languageID, const QUrl& url, const QString& symbol)
{
    // Bind everything now and keep the pack's symbols (its own copy of the
    // runtime among them) out of later symbol resolution.
    if (!url.isLocalFile())
        return nullptr;
    void* handle = dlopen(QFile::encodeName(url.toLocalFile()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    using Entry = const TSLanguage* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, symbol.toUtf8().constData()));
    const TSLanguage* grammar = entry ? entry() : nullptr;
    if (!grammar) {
        dlclose(handle);
        return nullptr;
    }
    std::lock_guard lock(m_lock);
    // On a reload this drops the old handle from the map without closing it, since earlier callers
    // may still hold its grammar.
    m_handles.insert(languageID, handle);
    m_languages.insert(languageID, grammar);
    return grammar;
}
