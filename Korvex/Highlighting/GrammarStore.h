#pragma once

#include "GrammarManifest.h"

#include <Platform/Foundation/Result.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <mutex>
#include <optional>

// Grammar packs fetched by the grammar manager, kept in one folder of the
// user's data folder ("Korvex/Grammars/v1"): each pack library under the bare
// file name of its manifest entry, beside "<file>.meta.json", the record of the
// version and SHA-256 it was installed as. Packs shipped with the application
// are not kept here.
//
// Downloaded native code is loaded only through loadableURL(), which hashes
// the stored bytes and hands out a digest-named copy: a replaced pack gets a
// new path, so the dynamic loader cannot answer with the library it already
// holds for the old one. Safe from any thread.
class GrammarStore {
public:
    // The installation record: one compact JSON object with "version" (integer),
    // "sha256" (64 lower-case hex digits) and "file" (string); a missing key or a
    // wrong type does not decode, extra keys are ignored.
    struct InstalledMetadata {
        qint64 version = 0;
        QString sha256;
        QString file;

        static std::optional<InstalledMetadata> decode(const QByteArray& json);
        QByteArray encode() const;
        friend bool operator==(const InstalledMetadata&, const InstalledMetadata&) = default;
    };

    static GrammarStore& shared();
    // A store over `root` (the shared one uses the user's data folder); the
    // folder is created when missing, a failure shows only later.
    explicit GrammarStore(QString root);

    // Replaces the folder of every store while set; created on each read.
    // Nothing in the application sets it.
    static void setOverrideDirectory(std::optional<QString> directory);
    static std::optional<QString> overrideDirectory();

    QString directory() const;
    // Any file under the entry's bare file name, whatever its record says.
    std::optional<QUrl> installedURL(const GrammarPackEntry& entry) const;
    // The record names `version` and, when the entry has a digest, that digest
    // (the entry's lower-cased). The pack file itself is not looked at.
    bool isCurrent(const GrammarPackEntry& entry, qint64 version) const;
    // Writes the pack, then its record, each atomically. Error domain
    // "Korvex.GrammarStore": code 1 for an entry without a file name.
    Platform::Result<QUrl> install(const QByteArray& data, const GrammarPackEntry& entry, qint64 version);

    // The stored pack, verified: its bytes are read and hashed, and only when
    // the digest equals `expectedSHA256` (any letter case) is a copy named
    // "<file>.v<version>-<first 16 digits>" (in the "loaded" sub-folder) put in
    // place and returned. None for a missing pack, an empty expected digest or
    // a mismatch.
    std::optional<QUrl> loadableURL(const GrammarPackEntry& entry, const QString& expectedSHA256) const;

    static QString sha256Hex(const QByteArray& data);
    static QString packFileName(const GrammarPackEntry& entry);
    static QString defaultRoot();

private:
    QString m_root;
    mutable std::mutex m_lock;
};
