#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One pack of the grammar manifest: the library file (only its last path
// component is ever used) and the entry function it exports.
struct GrammarPackEntry {
    QString file;
    QString symbol;
    std::optional<QStringList> sources;
    std::optional<QString> sha256;
    std::optional<qint64> size;
    std::optional<qint64> version;

    friend bool operator==(const GrammarPackEntry&, const GrammarPackEntry&) = default;
};

// The grammar manifest, the bundled resource and a server's "manifest.json"
// alike. Decoding is strict: a missing required key or any key of the wrong
// JSON type makes the whole document undecodable; absent or null optional keys
// read as absent; unknown keys are ignored.
struct GrammarManifest {
    qint64 version = 0;
    QString baseURL;
    QMap<QString, GrammarPackEntry> languages;

    static std::optional<GrammarManifest> decode(const QByteArray& json);
    QByteArray encode() const;

    friend bool operator==(const GrammarManifest&, const GrammarManifest&) = default;
};
