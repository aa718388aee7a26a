#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

// The translation tables the program ships, keyed by the Traditional Chinese source
// text. Reading is safe from any thread.
//
// - The English table: <resources>/Localization/english.json, a JSON array of
//   [source, English] pairs whose order matters (it decides which source a shared
//   text maps back to). Read once.
// - A language table: <resources>/<identifier>.lproj/Localizable.strings, one JSON
//   object from source to translation (the format of Platform::Bundle's string
//   tables). Values that are not strings are ignored. A table is kept once found;
//   a missing one is looked for again at the next call.
namespace TranslationTables {

using Table = QHash<QString, QString>;
using Row = std::pair<QString, QString>;

const QList<Row>& englishRows();
const Table& english();

// None when the language has no table.
std::shared_ptr<const Table> languageTable(const QString& localeIdentifier);

// Points the language tables at another resources folder (empty: the bundle's)
// and forgets the tables read so far. The English table is not affected.
void setResourcesDirectoryForTesting(const QString& path);
// The folder language tables are read from; changes with the testing override.
QString languageResourcesDirectory();

} // namespace TranslationTables
