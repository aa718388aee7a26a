#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"
#include "ScopedOverride.h"
#include "ScratchFolder.h"
#include "SelfTestRunner.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Documents/SessionState.h>
#include <Korvex/Documents/SessionStore.h>

#include <QDir>
#include <QFile>

void SelfTestRunner::testWindowCloseSession()
{
    // The close saves a session and may remove sidecars: into scratch stores, never the user's.
    ScratchFolder scratch(QStringLiteral("session"));
    ScopedOverride sidecars(SessionFileStore::overrideDirectory,
                            std::optional<QUrl>(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Session")))));
    ScopedOverride recovery(RecoveryStore::overrideDirectory,
                            std::optional<QUrl>(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Autosave")))));
    const QString sessionFolder = SessionFileStore::directory().toLocalFile();
    QDir().mkpath(sessionFolder);
    const QString sessionFile = QDir(sessionFolder).filePath(QStringLiteral("session.json"));
    ScopedOverride session(SessionStore::overrideFileURL, std::optional<QUrl>(QUrl::fromLocalFile(sessionFile)));

    AppDelegate* delegate = AppDelegate::shared();
    if (!delegate) {
        RunnerOutput::line(QStringLiteral("FAIL App delegate is available for window close test"));
        ++failures;
        return;
    }
    const qsizetype before = delegate->windowControllers.size();
    DocumentWindow* window = delegate->createNewDocumentWindow();
    check(delegate->windowControllers.size() == before + 1, QStringLiteral("New window is tracked in the session"));

    if (window)
        window->close();
    MemoryAuditRunner::pump(0.8);
    check(delegate->windowControllers.size() == before, QStringLiteral("Closing a window removes it from the session"), [&] {
        return QStringLiteral("count=%1 expected=%2").arg(delegate->windowControllers.size()).arg(before);
    });

    qsizetype saved = -1;
    if (QFile file(sessionFile); file.open(QIODevice::ReadOnly)) {
        if (const auto state = SessionState::decode(file.readAll()))
            saved = state->windows.size();
    }
    check(saved == before, QStringLiteral("Closing a window rewrites the persisted session"),
          [&] { return QStringLiteral("saved=%1 expected=%2").arg(saved).arg(before); });
}
