#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Where writes that the user did not choose file by file (a language server's
// edit, a rename across files) may go without asking: under one folder (the
// folder the user opened, else the folder of the document they came from), and
// the file of that document itself. A file is judged by where it really is,
// after every symbolic link, "." and ".." in its path is resolved, so that
// neither "../" nor a link inside the folder reaches a file outside it unseen.
// Reads the file system; any thread.
class WriteScope {
public:
    // `folder` empty: no folder, only `ownFile` is inside.
    WriteScope(const QString& folder, const std::optional<QUrl>& ownFile);

    enum class Placement {
        inside,         // may be written
        outside,        // named outside the folder: written only with the user's consent
        linkedOutside,  // named inside, but a link leads out of it (or nowhere): never written
    };
    struct Judgement {
        Placement placement = Placement::inside;
        // Where a write lands, and so the one path to read and write it by (the
        // path as named when it cannot be resolved, and a write there fails).
        QString realPath;
    };
    // Only local files are judged; any other URL is `inside`, left to the
    // caller's own refusal of what it cannot open.
    Judgement judge(const QUrl& url) const;

    // Where a path's own entry lies: its folder resolved as the system resolves
    // it (links first, then ".."), its last name kept as it is, so a link there
    // is not followed. None when the folder cannot be resolved.
    static std::optional<QString> entryLocation(const QString& path);

    // The folder as given (for the question to the user); empty without one.
    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
    QString m_realFolder;
    std::optional<QString> m_ownFile;
};
