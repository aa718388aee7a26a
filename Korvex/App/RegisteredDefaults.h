#pragma once

#include <QJsonObject>
#include <QString>

namespace Platform {
class UserDefaults;
}

// The settings every launch registers, and the one-time switch that turned line
// numbers on for everybody once.
class RegisteredDefaults {
public:
    // Key to registered value; JSON types are the settings' types (bool, integer,
    // floating point, string).
    static QJsonObject table();

    // Registers the table (writes nothing) and applies the line-number migration.
    static void registerIn(Platform::UserDefaults& defaults);

    static QString lineNumbersMigrationKey();  // "ShowLineNumbersDefaultApplied"
};
