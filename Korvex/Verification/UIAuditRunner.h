#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// The scripted tour started by "--ui-audit [folder]": it opens the application's
// windows, saves numbered screenshots and writes the layout facts it sees into
// "report.txt" in the output folder. Steps whose feature does not exist yet are
// skipped with a progress line saying so.
class UIAuditRunner {
public:
    UIAuditRunner() = delete;

    // True when the whole tour ran (the required windows could be created).
    static bool run(const QUrl& outputDirectory);

    // The folder the audit writes into: `requested` when it can be created and
    // written, else "KorvexUI-<pid>" in the temporary folder.
    static QString usableOutputFolder(const QString& requested);

    // "[UI-AUDIT] <message>" on standard error.
    static void log(const QString& message);
    // A PNG of the view named `name` in `folder`; prints "WROTE <name>" or why not.
    static bool capture(QWidget* view, const QString& name, const QString& folder);
};
