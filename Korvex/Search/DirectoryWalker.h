#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A depth-first walk of a folder tree, names in byte order within each folder,
// each folder before what it holds. Symbolic links are reported as what they
// point to but a linked folder is never entered, so a walk cannot loop. Errors
// (unreadable folders, entries that vanish) are passed over. Any thread.
// Folders are listed ahead of the walk by a few threads of its own, but every
// visit runs on the calling thread, one at a time, in that one order.
class DirectoryWalker {
public:
    // The open folder an entry was listed from, closed when the last entry that
    // holds it goes: opening a file by its name in this folder spares the system
    // looking up the whole path again.
    class OpenFolder {
    public:
        explicit OpenFolder(int descriptor) : m_descriptor(descriptor) {}
        ~OpenFolder();
        OpenFolder(const OpenFolder&) = delete;
        OpenFolder& operator=(const OpenFolder&) = delete;
        int descriptor() const { return m_descriptor; }

    private:
        int m_descriptor;
    };

    struct Entry {
        QString path;          // root path + "/" + the names below it
        QString name;
        // The path in the system's bytes when `path` does not spell it (a name
        // on the way is not UTF-8, and reads with U+FFFD); empty otherwise.
        QByteArray nativePath;
        // Where the walk keeps few enough folders open; none otherwise.
        std::shared_ptr<const OpenFolder> folder;
        bool isDirectory = false;   // a real folder (not a link to one)
        bool isRegularFile = false; // a regular file, directly or through a link
        std::optional<qint64> size; // of a regular file

        // Whether `path` names the entry to the system.
        bool isSpelled() const { return nativePath.isEmpty(); }
        // The path and the last name as the system knows them: what opens the
        // entry whatever its name's encoding.
        QByteArray systemPath() const;
        QByteArray systemName() const;
    };
    enum class Step { enter, skip, stop };

    struct Options {
        bool skipHidden = true;  // names starting with "."
        bool wantSize = true;    // stat every file (regular-file test and size)
    };

    // visit() answers for a folder whether to enter it; for other entries enter
    // and skip both go on. False when the root cannot be listed.
    static bool walk(const QString& rootPath, Options options, const std::function<Step(const Entry&)>& visit);

    // One folder's entries as walk() reports them, in its order, and for each
    // real folder among them its path in the system's bytes (empty for the
    // others), which walks it on whatever its name's encoding. `path` is the
    // folder's path as entries should begin with it. A folder that cannot be
    // opened gives no entries; one that fails part way gives those read before.
    // Any thread.
    static void list(const QString& path, const QByteArray& nativePath, Options options, bool isRoot,
                     std::vector<Entry>& entries, std::vector<QByteArray>& nativeFolderPaths);
    // The path a walk of `rootPath` begins its entries with: no trailing "/",
    // and empty for the system's root.
    static QString walkPath(const QString& rootPath);
};
