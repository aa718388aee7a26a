#pragma once

#include <QMap>
#include <QUrl>
#include <QString>
#include <QStringList>

#include <mutex>

struct TSLanguage;

// Binds grammar packs at run time: opens the library, calls its entry function
// and keeps handle and grammar for the rest of the process, by language
// identifier. Handles are never closed once kept, so every grammar handed out
// stays valid. Safe from any thread; the lock is never held across the
// dynamic loader or the entry function.
class DynamicGrammarLoader {
public:
    static DynamicGrammarLoader& shared();

    // The kept grammar of the identifier, else the one loaded from the file `url`
    // through `symbol`; null when loading fails (nothing is kept then). The
    // path and symbol of a later call for a kept identifier are not compared.
    const TSLanguage* language(const QString& languageID, const QUrl& url, const QString& symbol);
    // Loads even when a grammar is kept and replaces it on success; on failure
    // the kept one stays.
    const TSLanguage* reload(const QString& languageID, const QUrl& url, const QString& symbol);

    // Identifiers with a kept grammar, sorted.
    QStringList loadedLanguageIDs() const;

private:
    const TSLanguage* load(const QString& languageID, const QUrl& url, const QString& symbol);

    mutable std::mutex m_lock;
    QMap<QString, void*> m_handles;
    QMap<QString, const TSLanguage*> m_languages;
};
