/*
 * Keeps the search history as a JSON array in the user defaults. add reads the list through
 * entries, changes it and writes it back whole, with no lock around the steps.
 */
#include "FindHistoryStore.h"

#include <Platform/Foundation/UserDefaults.h>

#include <QJsonArray>

QStringList FindHistoryStore::entries()
{
    const auto stored = Platform::UserDefaults::standard().array(defaultsKey);
    QStringList out;
    if (!stored)
        return out;
    for (const QJsonValue& value : *stored) {
        // One value that is not text voids the whole list, so the next add starts afresh.
        if (!value.isString())
            return {};
        out.append(value.toString());
    }
    return out;
}

void FindHistoryStore::add(const QString& query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return;
    // The normalized form is only for comparing; the trimmed query is stored as typed.
    const QString key = trimmed.normalized(QString::NormalizationForm_C);
    QStringList list = entries();
    list.removeIf([&](const QString& entry) { return entry.normalized(QString::NormalizationForm_C) == key; });
    list.prepend(trimmed);
    while (list.size() > maximumCount)
        list.removeLast();
    Platform::UserDefaults::standard().set(defaultsKey, QJsonArray::fromStringList(list));
}
