#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// Settings a test is about to change: read now, put back when this goes away. A
// stored value is written back; a key that had no stored value is removed again.
class SavedDefaults {
public:
    explicit SavedDefaults(const QStringList& keys);
    ~SavedDefaults();
    SavedDefaults(const SavedDefaults&) = delete;
    SavedDefaults& operator=(const SavedDefaults&) = delete;

private:
    struct Entry {
        QString key;
        bool wasStored = false;
        QJsonValue value;
    };
    QList<Entry> m_entries;
};
