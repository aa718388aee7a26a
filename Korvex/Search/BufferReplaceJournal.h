#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

#include <mutex>

// The previous texts of the open documents that the last replace-in-files run
// changed, keyed by standardized file URL, for the one-step undo. Process-wide;
// every read and write holds the lock, only for that step.
class BufferReplaceJournal {
public:
    static BufferReplaceJournal& shared();

    // After each run: exactly the documents that run changed (empty for none).
    void setOriginals(QHash<QUrl, QString> originals);
    // For the undo: the table, leaving an empty one behind.
    QHash<QUrl, QString> takeOriginals();
    bool isEmpty();

private:
    BufferReplaceJournal() = default;

    std::mutex m_lock;
    QHash<QUrl, QString> m_originals;
};
