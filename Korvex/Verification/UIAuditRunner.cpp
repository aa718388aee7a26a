#include "UIAuditRunner.h"

#include "IsolatedSettings.h"
#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"
#include "SavedDefaults.h"
#include "ScopedOverride.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>

#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Documents/SessionStore.h>

#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Bundle.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSize>

namespace {

QString sizeText(const QSize& size)
{
    return QStringLiteral("(%1, %2)").arg(size.width()).arg(size.height());
}

// The fixture the Markdown screens show.
QByteArray markdownFixture()
{
    const QStringList blocks = {
        QStringLiteral("# Korvex UI Audit"),
        QStringLiteral("A native macOS editor for **code** and *Markdown*."),
        QStringLiteral("## Features"),
        QStringLiteral("- Tabs and split view\n- Syntax highlighting\n- Markdown preview"),
        QStringLiteral("## Code"),
        QStringLiteral("```swift\nstruct Greeting {\n    let name: String\n    func hello() -> String {\n"
                       "        return \"Hello, \" + name\n    }\n}\n```"),
        QStringLiteral("## Table"),
        QStringLiteral("| Item | Value |\n| --- | ---: |\n| Memory | 58 MB |\n| Tabs | 9 |"),
        QStringLiteral("## Math"),
        QStringLiteral("$$ E = mc^2 $$"),
        QStringLiteral("## Mermaid"),
        QStringLiteral("```mermaid\ngraph TD\nA[Open file] --> B[Edit]\nB --> C[Preview]\n```"),
        QStringLiteral("> Quote block"),
        QStringLiteral("1. First\n2. Second"),
        QStringLiteral("- [x] Task done\n- [ ] Task pending"),
    };
    return blocks.join(QStringLiteral("\n\n")).toUtf8();
}

void writeFixture(const QString& path, const QByteArray& bytes)
{
    // Fixture writes never stop the tour.
    (void)Platform::writeFileAtomically(path, bytes);
}

void writeRawFixture(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

class Tour {
public:
    explicit Tour(AppDelegate* delegate, QString out)
        : m_delegate(delegate)
        , m_out(std::move(out))
    {
        m_report << QStringLiteral("Korvex UI audit") << QStringLiteral("output=") + m_out;
    }

    bool run()
    {
        UIAuditRunner::log(QStringLiteral("creating main window"));
        DocumentWindow* main = newWindow(QSize(1200, 800));
        if (!main)
            return fail(QStringLiteral("FAILED: no editor window"));
        main->activateWindow();
        MemoryAuditRunner::pump(0.4);

        const QString workspace = QDir(m_out).filePath(QStringLiteral("workspace"));
        QDir().mkpath(workspace);
        writeFixture(QDir(workspace).filePath(QStringLiteral("UI-Audit.md")), markdownFixture());
        m_fixtures = {QUrl::fromLocalFile(QDir(workspace).filePath(QStringLiteral("UI-Audit.md")))};

        m_report << QStringLiteral("window=") + sizeText(main->centralWidget()->size());
        UIAuditRunner::capture(main->centralWidget(), QStringLiteral("01-editor-blank.png"), m_out);
        skip(QStringLiteral("markdown edit, split, full preview and WYSIWYG screens (editor not built yet)"));

        UIAuditRunner::log(QStringLiteral("tabs window"));
        if (!newWindow(QSize(1200, 800)))
            return fail(QStringLiteral("FAILED: no tab window"));
        writeFixture(QDir(workspace).filePath(QStringLiteral("notes.txt")), "hello\nworld\n");
        writeFixture(QDir(workspace).filePath(QStringLiteral("Greeting.swift")), "struct Greeting { let name: String }\n");
        writeFixture(QDir(workspace).filePath(QStringLiteral("data.json")), "{\"name\": \"Korvex\", \"tabs\": 4}\n");
        writeRawFixture(QDir(workspace).filePath(QStringLiteral("photo.png")), QByteArray("\x89\x50\x4E\x47", 4));
        writeRawFixture(QDir(workspace).filePath(QStringLiteral("report.docx")), QByteArray("\x50\x4B\x03\x04", 4));
        writeRawFixture(QDir(workspace).filePath(QStringLiteral("budget.xlsx")), QByteArray("\x50\x4B\x03\x04", 4));
        for (const char* name : {"notes.txt", "Greeting.swift", "data.json", "photo.png", "report.docx", "budget.xlsx"})
            m_fixtures.append(QUrl::fromLocalFile(QDir(workspace).filePath(QString::fromLatin1(name))));
        skip(QStringLiteral("tabs and sidebar screens (tab strip and sidebar not built yet)"));
        skip(QStringLiteral("toolbar customization, preferences and grammar panel (not built yet)"));

        UIAuditRunner::log(QStringLiteral("dark window"));
        if (!newWindow(QSize(1200, 800)))
            return fail(QStringLiteral("FAILED: no dark window"));
        skip(QStringLiteral("dark Markdown screens (themes and preview not built yet)"));
        skip(QStringLiteral("compare window screens (compare window not built yet)"));
        skip(QStringLiteral("sidebar empty state (sidebar not built yet)"));

        finish();
        return true;
    }

private:
    DocumentWindow* newWindow(const QSize& contentSize)
    {
        DocumentWindow* window = m_delegate->createNewDocumentWindow();
        if (!window)
            return nullptr;
        m_windows.append(window);
        window->resize(contentSize);
        if (const QScreen* screen = window->screen())
            window->move(screen->availableGeometry().center() - window->rect().center());
        window->raise();
        window->activateWindow();
        MemoryAuditRunner::pump(0.5);
        return window;
    }

    void skip(const QString& what)
    {
        UIAuditRunner::log(QStringLiteral("skip ") + what);
    }

    bool fail(const QString& line)
    {
        m_report << line;
        finish();
        return false;
    }

    void finish()
    {
        UIAuditRunner::log(QStringLiteral("finish"));
        for (const QPointer<DocumentWindow>& window : std::as_const(m_windows)) {
            if (!window)
                continue;
            window->hide();
            window->close();
        }
        MemoryAuditRunner::pump(0.05);
        for (const QUrl& fixture : std::as_const(m_fixtures))
            SecurityScopedBookmarks::shared().forget(fixture);

        m_report << QStringLiteral("done");
        const QString report = m_report.join(QLatin1Char('\n'));
        writeFixture(QDir(m_out).filePath(QStringLiteral("report.txt")), report.toUtf8());
        RunnerOutput::line(report);
    }

    AppDelegate* m_delegate;
    QString m_out;
    QStringList m_report;
    QList<QPointer<DocumentWindow>> m_windows;
    QList<QUrl> m_fixtures;  // their bookmarks are forgotten at the end
};

} // namespace

bool UIAuditRunner::run(const QUrl& outputDirectory)
{
    const IsolatedSettings settings;
    const QString requested = outputDirectory.toLocalFile();
    log(QStringLiteral("start ") + requested);
    const QString out = usableOutputFolder(requested);
    log(QStringLiteral("output ") + out);
    const QDir session(QDir(out).filePath(QStringLiteral(".session")));
    QDir().mkpath(session.path());

    // Whatever the tour's windows save goes into the output folder, never over the
    // user's session or recovery copies; everything is put back when the tour ends,
    // also after a failed one.
    const SavedDefaults recentItems({RecentItemsManager::documentsKey, RecentItemsManager::workspaceKey});
    const auto inSession = [&session](const QString& path) {
        return std::optional(QUrl::fromLocalFile(session.filePath(path)));
    };
    const ScopedOverride sidecars(SessionFileStore::overrideDirectory, inSession(QStringLiteral("Session")));
    const ScopedOverride recovery(RecoveryStore::overrideDirectory, inSession(QStringLiteral("Autosave")));
    const ScopedOverride sessionFile(SessionStore::overrideFileURL, inSession(QStringLiteral("Session/session.json")));

    AppDelegate* delegate = AppDelegate::shared();
    AppDelegate fallback;
    return Tour(delegate ? delegate : &fallback, out).run();
}

QString UIAuditRunner::usableOutputFolder(const QString& requested)
{
    if (!requested.isEmpty()) {
        QDir().mkpath(requested);
        const QFileInfo info(requested);
        if (info.isDir() && info.isWritable())
            return info.absoluteFilePath();
    }
    const QString fallback = QDir(Platform::StandardLocations::temporaryDirectory())
                                 .filePath(QStringLiteral("KorvexUI-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(fallback);
    return fallback;
}

void UIAuditRunner::log(const QString& message)
{
    RunnerOutput::errorLine(QStringLiteral("[UI-AUDIT] ") + message);
}

bool UIAuditRunner::capture(QWidget* view, const QString& name, const QString& folder)
{
    if (!view || view->width() <= 0 || view->height() <= 0) {
        RunnerOutput::line(QStringLiteral("CAPTURE SKIP ") + name);
        return false;
    }
    const QPixmap pixmap = view->grab();
    if (pixmap.isNull()) {
        RunnerOutput::line(QStringLiteral("CAPTURE REP FAILED ") + name);
        return false;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!pixmap.save(&buffer, "PNG") || png.isEmpty()) {
        RunnerOutput::line(QStringLiteral("CAPTURE PNG FAILED ") + name);
        return false;
    }
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(png) != png.size()) {
        RunnerOutput::line(QStringLiteral("CAPTURE WRITE FAILED %1: %2").arg(name, file.errorString()));
        return false;
    }
    RunnerOutput::line(QStringLiteral("WROTE ") + name);
    return true;
}
