#include "DirectoryWalker.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders held open for their entries, in every walk of the process: beyond
// this many, entries come without one and files are opened by their paths, so
// a wide walk never runs the process out of descriptors.
std::atomic<int> g_heldFolders{0};
constexpr int kMostHeldFolders = 256;

// A folder's names, held in one block: a folder costs a few allocations, not one per name.
struct Listing {
    struct Name {
        qsizetype offset;  // into `names`, NUL-terminated
        unsigned char type;
    };
    QByteArray names;
    std::vector<Name> entries;

    const char* name(const Name& entry) const { return names.constData() + entry.offset; }
};

// The names of a folder opened by descriptor, sorted; false when it cannot be read.
// Read with getdents64 into a buffer the thread keeps, rather than through a
// DIR stream, which allocates a 32 KiB buffer for every folder.
bool listFolder(int folder, Listing& out)
{
    thread_local std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = getdents64(folder, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
            at += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            out.entries.push_back(Listing::Name{out.names.size(), e->d_type});
            out.names.append(name, qsizetype(std::strlen(name)) + 1);
        }
    }
    std::sort(out.entries.begin(), out.entries.end(), [&out](const Listing::Name& a, const Listing::Name& b) {
        return std::strcmp(out.name(a), out.name(b)) < 0;
    });
    return true;
}

using Entry = DirectoryWalker::Entry;

// One folder of a walk. Folders below the ones being visited are listed ahead
// by helper threads (the system calls, sorting, and making each entry's names
// and paths are most of a walk's time), while the visits stay on the walking
// thread, in the one order a serial walk gives.
struct Folder {
    enum class State { unlisted, queued, listing, listed, dropped };
    QString path;
    QByteArray nativePath;
    State state = State::unlisted;
    bool ahead = false;          // queued ahead of the walk and counted in the budget
    bool dropWhenListed = false; // skipped while a helper was listing it
    std::vector<Entry> entries;
    std::vector<std::unique_ptr<Folder>> subfolders;  // beside `entries`, set for folders only
};

// Lists a folder: its entries as the walk reports them and an unlisted node
// for each subfolder. Touches nothing but `folder`.
void listFolder(Folder& folder, DirectoryWalker::Options options, bool isRoot)
{
    std::vector<QByteArray> nativePaths;
    DirectoryWalker::list(folder.path, folder.nativePath, options, isRoot, folder.entries, nativePaths);
    folder.subfolders.reserve(folder.entries.size());
    for (std::size_t i = 0; i < folder.entries.size(); ++i) {
        std::unique_ptr<Folder> subfolder;
        if (folder.entries[i].isDirectory) {
            subfolder = std::make_unique<Folder>();
            subfolder->path = folder.entries[i].path;
            subfolder->nativePath = std::move(nativePaths[i]);
        }
        folder.subfolders.push_back(std::move(subfolder));
    }
}

// The folders listed ahead of the walk and the helpers that list them. The
// walking thread lists a folder itself when no helper has started it, so the
// walk never waits behind the queue; a helper that finishes a folder queues its
// subfolders first in line, as the walk will want them next.
class Lookahead {
public:
    explicit Lookahead(DirectoryWalker::Options options) : m_options(options) {}

    ~Lookahead()
    {
        {
            const std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_work.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
    }

    // Returns once `folder` is listed.
    void await(Folder& folder, bool isRoot)
    {
        std::unique_lock guard(m_lock);
        if (folder.state == Folder::State::unlisted || folder.state == Folder::State::queued) {
            folder.state = Folder::State::listing;
            guard.unlock();
            listFolder(folder, m_options, isRoot);
            guard.lock();
            folder.state = Folder::State::listed;
        } else {
            m_listed.wait(guard, [&folder] { return folder.state == Folder::State::listed; });
        }
        queueSubfolders(folder);
    }

    // The walk is done with `folder` (visited, or skipped).
    void release(Folder& folder)
    {
        const std::lock_guard guard(m_lock);
        drop(folder);
    }

private:
    // Bounds the folders listed ahead and not yet reached: a skipped folder's
    // subtree is listed for nothing only this far.
    static constexpr int kBudget = 256;
    static constexpr int kHelpers = 3;

    void queueSubfolders(Folder& folder)
    {
        std::vector<Folder*> queued;
        for (const std::unique_ptr<Folder>& subfolder : folder.subfolders) {
            if (m_ahead >= kBudget)
                break;
            if (subfolder && subfolder->state == Folder::State::unlisted) {
                subfolder->state = Folder::State::queued;
                subfolder->ahead = true;
                ++m_ahead;
                queued.push_back(subfolder.get());
            }
        }
        if (queued.empty())
            return;
        m_queue.insert(m_queue.begin(), queued.begin(), queued.end());
        if (m_helpers.empty()) {
            for (int i = 0; i < kHelpers; ++i)
                m_helpers.emplace_back([this] { help(); });
        }
        m_work.notify_all();
    }

    // Under the lock: frees the entries of the folder and of its subtree.
    void drop(Folder& folder)
    {
        if (folder.ahead) {
            folder.ahead = false;
            --m_ahead;
        }
        switch (folder.state) {
        case Folder::State::listing:
            folder.dropWhenListed = true;
            return;
        case Folder::State::listed:
            for (const std::unique_ptr<Folder>& subfolder : folder.subfolders) {
                if (subfolder)
                    drop(*subfolder);
            }
            break;
        default:
            break;
        }
        // The nodes stay until the walk ends: the queue may still point at them.
        folder.state = Folder::State::dropped;
        std::vector<Entry>().swap(folder.entries);
    }

    void help()
    {
        std::unique_lock guard(m_lock);
        while (true) {
            m_work.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            Folder* folder = m_queue.front();
            m_queue.pop_front();
            if (folder->state != Folder::State::queued)
                continue;
            folder->state = Folder::State::listing;
            guard.unlock();
            listFolder(*folder, m_options, false);
            guard.lock();
            folder->state = Folder::State::listed;
            if (folder->dropWhenListed)
                drop(*folder);
            else
                queueSubfolders(*folder);
            m_listed.notify_all();
        }
    }

    const DirectoryWalker::Options m_options;
    std::mutex m_lock;
    std::condition_variable m_work;
    std::condition_variable m_listed;
    std::deque<Folder*> m_queue;
    std::vector<std::thread> m_helpers;
    int m_ahead = 0;
    bool m_stopping = false;
};

bool walkFolder(Lookahead& lookahead, Folder& folder, bool isRoot,
                const std::function<DirectoryWalker::Step(const DirectoryWalker::Entry&)>& visit)
{
    lookahead.await(folder, isRoot);
    for (std::size_t i = 0; i < folder.entries.size(); ++i) {
        const DirectoryWalker::Step step = visit(folder.entries[i]);
        if (step == DirectoryWalker::Step::stop)
            return false;
        if (Folder* subfolder = folder.subfolders[i].get()) {
            if (step != DirectoryWalker::Step::enter)
                lookahead.release(*subfolder);
            else if (!walkFolder(lookahead, *subfolder, false, visit))
                return false;
        }
    }
    lookahead.release(folder);
    return true;
}

} // namespace

DirectoryWalker::OpenFolder::~OpenFolder()
{
    close(m_descriptor);
    g_heldFolders.fetch_sub(1, std::memory_order_relaxed);
}

void DirectoryWalker::list(const QString& path, const QByteArray& nativePath, Options options, bool isRoot,
                           std::vector<Entry>& entries, std::vector<QByteArray>& nativeFolderPaths)
{
    const int descriptor =
        open(nativePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW));
    if (descriptor < 0)
        return;
    Listing listing;
    listFolder(descriptor, listing);
    entries.reserve(entries.size() + listing.entries.size());
    nativeFolderPaths.reserve(nativeFolderPaths.size() + listing.entries.size());
    // A folder reached through a name that is not UTF-8 has a path that names
    // nothing: its entries carry their bytes.
    const bool folderSpelled = !path.contains(QChar::ReplacementCharacter) || QFile::encodeName(path) == nativePath;
    std::shared_ptr<const OpenFolder> held;
    if (g_heldFolders.fetch_add(1, std::memory_order_relaxed) < kMostHeldFolders)
        held = std::make_shared<const OpenFolder>(descriptor);
    else
        g_heldFolders.fetch_sub(1, std::memory_order_relaxed);
    for (const Listing::Name& raw : listing.entries) {
        const char* rawName = listing.name(raw);
        if (options.skipHidden && rawName[0] == '.')
            continue;
        Entry entry;
        entry.name = QFile::decodeName(rawName);
        entry.path = path + u'/' + entry.name;
        if (!folderSpelled
            || (entry.name.contains(QChar::ReplacementCharacter) && QFile::encodeName(entry.name) != rawName))
            entry.nativePath = nativePath + '/' + QByteArray(rawName);
        unsigned char type = raw.type;
        if (type == DT_UNKNOWN) {
            struct stat own {};
            if (fstatat(descriptor, rawName, &own, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(own.st_mode) ? DT_DIR : S_ISLNK(own.st_mode) ? DT_LNK : S_ISREG(own.st_mode) ? DT_REG : DT_FIFO;
        }
        entry.isDirectory = type == DT_DIR;
        if (!entry.isDirectory && (options.wantSize || type == DT_LNK)) {
            struct stat target {};
            if (fstatat(descriptor, rawName, &target, 0) == 0 && S_ISREG(target.st_mode)) {
                entry.isRegularFile = true;
                entry.size = qint64(target.st_size);
            }
        } else if (!entry.isDirectory) {
            entry.isRegularFile = type == DT_REG;
        }
        if (!entry.isDirectory)
            entry.folder = held;
        nativeFolderPaths.push_back(entry.isDirectory ? nativePath + '/' + QByteArray(rawName) : QByteArray());
        entries.push_back(std::move(entry));
    }
    if (!held)
        close(descriptor);
}

QByteArray DirectoryWalker::Entry::systemPath() const
{
    return nativePath.isEmpty() ? QFile::encodeName(path) : nativePath;
}

QByteArray DirectoryWalker::Entry::systemName() const
{
    return nativePath.isEmpty() ? QFile::encodeName(name) : nativePath.mid(nativePath.lastIndexOf('/') + 1);
}

QString DirectoryWalker::walkPath(const QString& rootPath)
{
    QString base = rootPath;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (base == QStringLiteral("/"))
        base.clear();
    return base;
}

bool DirectoryWalker::walk(const QString& rootPath, Options options, const std::function<Step(const Entry&)>& visit)
{
    Folder root;
    root.nativePath = QFile::encodeName(rootPath);
    const int probe = open(root.nativePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (probe < 0)
        return false;
    close(probe);
    root.path = walkPath(rootPath);
    Lookahead lookahead(options);
    walkFolder(lookahead, root, true, visit);
    return true;
}
