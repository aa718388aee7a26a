// Self-tests of how the application meets the desktop: the desktop entry (the
// file types it opens, its actions, the korvex: link handler), the status item's
// menu and the security-scoped bookmark store on a scratch folder.
#include "SelfTestRunner.h"

#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"
#include "ScratchFolder.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/CommandRouter.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/App/LaunchArguments.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorViewController.h>

#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Bundle.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QUrl>

namespace {

// The groups of a desktop entry file, each a map of its keys to their values.
QHash<QString, QHash<QString, QString>> readDesktopEntry(const QString& path)
{
    QHash<QString, QHash<QString, QString>> groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            group = line.mid(1, line.size() - 2);
        else if (const qsizetype equals = line.indexOf(QLatin1Char('=')); equals > 0 && !line.startsWith(QLatin1Char('#')))
            groups[group].insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return groups;
}

QStringList listValue(const QString& value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

void SelfTestRunner::testFinderIntegration()
{
    const QString path = Platform::Bundle::prefix() + QStringLiteral("/share/applications/korvex.desktop");
    const auto groups = readDesktopEntry(path);
    const QHash<QString, QString> entry = groups.value(QStringLiteral("Desktop Entry"));
    const QStringList types = listValue(entry.value(QStringLiteral("MimeType")));
    check(!types.isEmpty(), QStringLiteral("Finder Open With document types are declared"), [&] { return path; });
    check(types.contains(QStringLiteral("text/plain")) && types.contains(QStringLiteral("text/x-csrc")),
          QStringLiteral("Finder Open With covers text and source files"));

    // The two services are the entry's actions: a new window and a new tab.
    const QStringList actions = listValue(entry.value(QStringLiteral("Actions")));
    check(actions.size() == 2, QStringLiteral("Finder services are declared"),
          [&] { return QStringLiteral("count=%1").arg(actions.size()); });
    QStringList switches;
    for (const QString& action : actions)
        switches += groups.value(QStringLiteral("Desktop Action ") + action).value(QStringLiteral("Exec")).split(QLatin1Char(' '));
    check(switches.contains(QStringLiteral("--new-window")) && switches.contains(QStringLiteral("--new-tab")),
          QStringLiteral("Finder services use the implemented handlers"));
    check(entry.value(QStringLiteral("Terminal")) == QStringLiteral("false"),
          QStringLiteral("Finder services do not request a text return value"));

    // korvex: links: the entry claims the scheme and passes URLs, and a link on the
    // command line reaches the open path instead of being taken for a file.
    check(types.contains(QStringLiteral("x-scheme-handler/korvex")) && entry.value(QStringLiteral("Exec")).contains(QStringLiteral("%U")),
          QStringLiteral("korvex: links are registered with the desktop"));
    const QString link = QStringLiteral("korvex://open?path=/tmp/note.txt");
    const QStringList items = LaunchArguments::openItems({QStringLiteral("korvex"), QStringLiteral("--new-window"), link});
    check(items == QStringList{link} && LaunchArguments::isAppLink(LaunchArguments::urlForItem(link, QStringLiteral("/"))),
          QStringLiteral("korvex: links reach the application's open path"));
}

void SelfTestRunner::testMenuBarExtra()
{
    AppDelegate* delegate = AppDelegate::shared();
    if (!delegate) {
        RunnerOutput::line(QStringLiteral("FAIL App delegate is available for the menu-bar test"));
        ++failures;
        return;
    }
    delegate->setupMenuBarExtra();
    // A desktop without a tray (as in CI) gets no status item; its menu is still built.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        check(delegate->statusItem() != nullptr, QStringLiteral("Menu bar extra is installed"));
    else
        RunnerOutput::line(QStringLiteral("SKIP Menu bar extra is installed (the desktop has no system tray)"));
    QMenu* menu = delegate->statusMenu();
    if (!menu) {
        RunnerOutput::line(QStringLiteral("FAIL Menu bar extra has a menu"));
        ++failures;
        return;
    }
    Q_EMIT menu->aboutToShow();
    const QList<QAction*> items = menu->actions();
    check(items.size() >= 6, QStringLiteral("Menu bar menu has the quick actions"), [&] { return QStringLiteral("items=%1").arg(items.size()); });
    const QString first = items.isEmpty() ? QString() : CommandRouter::selectorOf(items.front());
    if (!delegate->windowControllers().isEmpty())
        check(first == QStringLiteral("newDocumentOrTabFromMenuBar:"), QStringLiteral("Menu bar first item opens a tab when a window exists"));
    else
        check(first == QStringLiteral("newDocument:"), QStringLiteral("Menu bar first item creates a window when none is open"));
    check(std::any_of(items.begin(), items.end(), [](const QAction* item) {
              return item->menu() && item->text() == Localization::string(QStringLiteral("最近開啟"));
          }),
          QStringLiteral("Menu bar exposes recent documents"));
    check(std::any_of(items.begin(), items.end(),
                      [](const QAction* item) { return CommandRouter::selectorOf(item) == QStringLiteral("terminate:"); }),
          QStringLiteral("Menu bar exposes Quit"));

    if (!delegate->windowControllers().isEmpty())
        return;
    DocumentWindow* window = delegate->createNewDocumentWindow();
    MemoryAuditRunner::pump(0.2);
    QMenu rebuilt(QStringLiteral("Korvex"));
    delegate->rebuildStatusMenu(&rebuilt);
    const QAction* newFirst = rebuilt.actions().value(0);
    check(newFirst && CommandRouter::selectorOf(newFirst) == QStringLiteral("newDocumentOrTabFromMenuBar:"),
          QStringLiteral("Menu bar switches to New Tab when a window exists"),
          [&] { return newFirst ? newFirst->text() : QStringLiteral("nil"); });
    const auto tabCount = [&window] {
        const EditorTabStrip* strip = window->editor().tabBarController();
        return strip ? int(strip->documents().size()) : -1;
    };
    const int before = tabCount();
    delegate->newDocumentOrTabFromMenuBar();
    MemoryAuditRunner::pumpUntil([&] { return tabCount() == before + 1; });
    check(tabCount() == before + 1, QStringLiteral("Menu bar New Tab adds a tab, not a window"),
          [&] { return QStringLiteral("tabs=%1").arg(tabCount()); });
    window->close();
    MemoryAuditRunner::pump(0.1);
}

void SelfTestRunner::testSecurityScopedBookmarks()
{
    const ScratchFolder scratch(QStringLiteral("bookmark"));
    const QUrl folder = QUrl::fromLocalFile(scratch.path() + QLatin1Char('/'));
    const QString notePath = scratch.filePath(QStringLiteral("note.txt"));
    // A failure to write the note shows up as the readability check failing.
    (void)Platform::writeFileAtomically(notePath, QByteArrayLiteral("bookmark"));

    SecurityScopedBookmarks& bookmarks = SecurityScopedBookmarks::shared();
    // Access always starts without a sandbox, so activate() answers true
    // whatever happens; what an activation must leave is a stored bookmark
    // that leads back to the folder.
    const auto storedTarget = [&] {
        const std::optional<QUrl> target = bookmarks.storedBookmarkTargetForTesting(folder);
        return target ? QDir::cleanPath(target->toLocalFile()) : QStringLiteral("none");
    };
    const QString folderPath = QDir::cleanPath(scratch.path());
    const bool activated = bookmarks.activate(folder);
    check(activated && storedTarget() == folderPath, QStringLiteral("Security-scoped bookmark activates a user folder"),
          [&] { return QStringLiteral("activated=%1 stored=%2").arg(int(activated)).arg(storedTarget()); });
    check(bookmarks.isAccessible(folder), QStringLiteral("Security-scoped bookmark reports active access"));
    check(QFileInfo(notePath).isReadable(), QStringLiteral("Files inside an activated folder are readable"));

    bookmarks.deactivate(folder);
    check(!bookmarks.isAccessible(folder), QStringLiteral("Security-scoped bookmark releases access"));

    // Deactivation keeps the stored bookmark, which the next activation goes through.
    const QString keptTarget = storedTarget();
    const bool reactivated = bookmarks.activate(folder);
    check(reactivated && keptTarget == folderPath && bookmarks.isAccessible(folder),
          QStringLiteral("Stored security-scoped bookmark resolves again"), [&] {
              return QStringLiteral("activated=%1 stored=%2 accessible=%3")
                  .arg(int(reactivated))
                  .arg(keptTarget)
                  .arg(int(bookmarks.isAccessible(folder)));
          });
    bookmarks.deactivate(folder);

    bookmarks.forget(folder);
}
