#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

#include <mutex>

// The texts of the open documents that the last replace-in-files run changed,
// before and after, keyed by standardized file URL, for the one-step undo: a
// document still holding `after` goes back to `before`; one edited since is left
// alone. Process-wide; every read and write holds the lock, only for that step.
class BufferReplaceJournal {
public:
    struct Change {
        QString before;
        QString after;
    };

    static BufferReplaceJournal& shared();

    // After each run: exactly the documents that run changed (empty for none).
    void setChanges(QHash<QUrl, Change> changes);
    // For the undo: the table, leaving an empty one behind.
    QHash<QUrl, Change> takeChanges();
    bool isEmpty();

private:
    BufferReplaceJournal() = default;

    std::mutex m_lock;
    QHash<QUrl, Change> m_changes;
};
