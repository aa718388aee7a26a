#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// Tab identities travel as text in session JSON and in file names: written as the
// canonical 36-character form with upper-case digits, read in either case. Only
// that form is accepted (no braces, no other lengths), so junk never becomes an id.
QString uuidText(const QUuid& uuid);
std::optional<QUuid> uuidFromText(QStringView text);

// "<UUID>.txt": the name of a tab's sidecar and recovery files. Reading takes only
// the extension "txt" exactly (not "TXT") after a UUID in either case.
QString tabFileName(const QUuid& tabID);
std::optional<QUuid> tabIDFromFileName(QStringView fileName);
