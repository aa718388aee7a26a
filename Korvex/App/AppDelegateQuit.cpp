// The one quit path: every way the program is asked to end (the Quit command,
// the last window closing, the session manager, SIGTERM) asks about unsaved
// documents first and can be cancelled there.
#include "AppDelegate.h"

#include "DocumentWindow.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Platform/Foundation/Dispatch.h>

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler only writes a byte; the main thread reads it through a notifier.
int terminationPipe[2] = {-1, -1};

extern "C" void noteTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[0], &byte, 1);
}

} // namespace

bool AppDelegate::applicationShouldTerminate()
{
    const QList<DocumentWindow*> windows = m_windowControllers;
    for (DocumentWindow* window : windows) {
        EditorViewController& editor = window->editor();
        Q_EMIT editor.events()->pendingInputWanted();
        const QList<std::shared_ptr<Document>> documents = editor.windowDocuments();
        if (std::none_of(documents.begin(), documents.end(), [](const auto& document) { return document->isModified; }))
            continue;
        window->raise();
        window->activateWindow();
        for (const std::shared_ptr<Document>& document : documents) {
            // The close question: "儲存" saves (a panel for an untitled text),
            // "不儲存" goes on, "取消" or a failed save stops the quit.
            if (document->isModified && !editor.confirmClose(*document))
                return false;
        }
    }
    if (!confirmCompareBeforeQuit())
        return false;
    // Recovery copies go only when the session that replaces them is written, and
    // only those this run answers for: a copy set aside as unreadable stays.
    if (saveSession())
        RecoveryStore::removeKnown();
    return true;
}

void AppDelegate::applicationWillTerminate()
{
    if (saveSession())
        RecoveryStore::removeKnown();
    SecurityScopedBookmarks::shared().deactivateAll();
}

void AppDelegate::terminate()
{
    // A second request while the questions are open (another SIGTERM) waits for their answer.
    if (m_isTerminating || m_isAskingToTerminate)
        return;
    m_isAskingToTerminate = true;
    const bool goOn = applicationShouldTerminate();
    m_isAskingToTerminate = false;
    if (!goOn)
        return;
    m_isTerminating = true;
    applicationWillTerminate();
    if (m_endEventLoop)
        m_endEventLoop();
}

void AppDelegate::installQuitSources()
{
    // Closing the last window ends the program, through the same questions as Quit
    // (which the window's own close already answered).
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] {
        Platform::Dispatch::mainAsync([self = QPointer<AppDelegate>(this)] {
            if (!self || !self->m_windowControllers.isEmpty())
                return;
            for (const QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible())
                    return;
            }
            self->terminate();
        });
    });

    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!manager.allowsInteraction()) {
            // No questions allowed: keep everything for the next launch.
            saveSession();
            return;
        }
        terminate();
        manager.release();
        if (!m_isTerminating)
            manager.cancel();
    });

    if (terminationPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) == 0) {
        auto* notifier = new QSocketNotifier(terminationPipe[1], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char byte = 0;
            [[maybe_unused]] const ssize_t read = ::read(terminationPipe[1], &byte, 1);
            terminate();
        });
        struct sigaction action = {};
        action.sa_handler = noteTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
    }
}
