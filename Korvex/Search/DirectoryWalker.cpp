#include "DirectoryWalker.h"

#include <QFile>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct RawEntry {
    QByteArray name;
    unsigned char type;
};

// The names of a folder opened by descriptor, sorted; false when it cannot be read.
bool listFolder(int folder, std::vector<RawEntry>& out)
{
    const int copy = dup(folder);
    if (copy < 0)
        return false;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        close(copy);
        return false;
    }
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        out.push_back(RawEntry{QByteArray(e->d_name), e->d_type});
    }
    closedir(dir);
    std::sort(out.begin(), out.end(), [](const RawEntry& a, const RawEntry& b) { return a.name < b.name; });
    return true;
}

bool walkFolder(int folder, const QString& folderPath, DirectoryWalker::Options options,
                const std::function<DirectoryWalker::Step(const DirectoryWalker::Entry&)>& visit)
{
    std::vector<RawEntry> entries;
    if (!listFolder(folder, entries))
        return true;
    for (const RawEntry& raw : entries) {
        if (options.skipHidden && raw.name.startsWith('.'))
            continue;
        DirectoryWalker::Entry entry;
        entry.name = QFile::decodeName(raw.name);
        entry.path = folderPath + u'/' + entry.name;
        unsigned char type = raw.type;
        if (type == DT_UNKNOWN) {
            struct stat own {};
            if (fstatat(folder, raw.name.constData(), &own, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(own.st_mode) ? DT_DIR : S_ISLNK(own.st_mode) ? DT_LNK : S_ISREG(own.st_mode) ? DT_REG : DT_FIFO;
        }
        entry.isDirectory = type == DT_DIR;
        if (!entry.isDirectory && (options.wantSize || type == DT_LNK)) {
            struct stat target {};
            if (fstatat(folder, raw.name.constData(), &target, 0) == 0 && S_ISREG(target.st_mode)) {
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
            const int child = openat(folder, raw.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
