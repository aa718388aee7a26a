#pragma once

#include <QString>
#include <QStringList>

// The queries the user actually searched for, newest first, under "FindHistory"
// in the user's settings: at most 20, none empty or padded, no two equal
// (canonically equivalent forms count as equal, case counts). Main thread only.
class FindHistoryStore {
public:
    FindHistoryStore() = delete;

    static inline const QString defaultsKey = QStringLiteral("FindHistory");
    static constexpr int maximumCount = 20;

    // Puts the trimmed query in front, dropping an equal older entry; an empty
    // query changes nothing.
    static void add(const QString& query);
    // The stored list; empty when absent or not a list of texts.
    static QStringList entries();
};
