#include "DirectoryWalker.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

bool walkFolder(int folder, const QString& folderPath, DirectoryWalker::Options options,
                const std::function<DirectoryWalker::Step(const DirectoryWalker::Entry&)>& visit)
{
    Listing listing;
    if (!listFolder(folder, listing))
        return true;
    for (const Listing::Name& raw : listing.entries) {
        const char* rawName = listing.name(raw);
        if (options.skipHidden && rawName[0] == '.')
            continue;
        DirectoryWalker::Entry entry;
        entry.name = QFile::decodeName(rawName);
        entry.path = folderPath + u'/' + entry.name;
        unsigned char type = raw.type;
        if (type == DT_UNKNOWN) {
            struct stat own {};
            if (fstatat(folder, rawName, &own, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(own.st_mode) ? DT_DIR : S_ISLNK(own.st_mode) ? DT_LNK : S_ISREG(own.st_mode) ? DT_REG : DT_FIFO;
        }
        entry.isDirectory = type == DT_DIR;
        if (!entry.isDirectory && (options.wantSize || type == DT_LNK)) {
            struct stat target {};
            if (fstatat(folder, rawName, &target, 0) == 0 && S_ISREG(target.st_mode)) {
                entry.isRegularFile = true;
                entry.size = qint64(target.st_size);
            }
        } else if (!entry.isDirectory) {
            entry.isRegularFile = type == DT_REG;
        }
        const DirectoryWalker::Step step = visit(entry);
        if (step == DirectoryWalker::Step::stop)
            return false;
        if (entry.isDirectory && step == DirectoryWalker::Step::enter) {
            const int child = openat(folder, rawName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                continue;
            const bool goOn = walkFolder(child, entry.path, options, visit);
            close(child);
            if (!goOn)
                return false;
        }
    }
    return true;
}

} // namespace

bool DirectoryWalker::walk(const QString& rootPath, Options options, const std::function<Step(const Entry&)>& visit)
{
    const int root = open(QFile::encodeName(rootPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return false;
    QString base = rootPath;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (base == QStringLiteral("/"))
        base.clear();
    walkFolder(root, base, options, visit);
    close(root);
    return true;
}
