/*
 * Copies the listed keys from the standard user defaults when constructed and restores them when
 * destroyed.
 */
#include "SavedDefaults.h"

#include <Platform/Foundation/UserDefaults.h>

SavedDefaults::SavedDefaults(const QStringList& keys)
{
    const Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    for (const QString& key : keys) {
        // Kept beside the value because a null QJsonValue alone could not tell a missing key from
        // a stored null.
        const bool stored = defaults.hasStoredValue(key);
        m_entries.append({key, stored, stored ? defaults.object(key) : QJsonValue()});
    }
}

SavedDefaults::~SavedDefaults()
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    for (const Entry& entry : m_entries) {
        if (entry.wasStored)
            defaults.set(entry.key, entry.value);
        else
            defaults.removeObject(entry.key);
    }
}
