// The saved session (windows, tabs and untitled texts) and the recovery copies
// that outlive an abrupt end.
#include "AppDelegate.h"

#include "DocumentWindow.h"
#include "SessionSaveNotice.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentDefaults.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Documents/SessionStore.h>
#include <Korvex/Documents/UUIDText.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorWindowSession.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/WindowFrame.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace {

const QString sessionStateKey = QStringLiteral("SessionState");

std::optional<SessionState> savedSession()
{
    if (Platform::Result<SessionState> stored = SessionStore::load())
        return *stored;
    // The settings copy stands in for a missing or damaged file.
    if (const std::optional<QByteArray> copy = Platform::UserDefaults::standard().data(sessionStateKey)) {
        if (Platform::Result<SessionState> decoded = SessionState::decode(*copy))
            return *decoded;
    }
    return std::nullopt;
}

bool isOnSomeScreen(const QRect& frame)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&frame](const QScreen* screen) { return screen->availableGeometry().intersects(frame); });
}

} // namespace

void AppDelegate::restoreSession()
{
    const std::optional<SessionState> session = savedSession();
    if (!session)
        return;
    for (const SessionState::WindowState& state : session->windows) {
        DocumentWindow* window = createDocumentWindowController();
        // A frame on a screen that is gone keeps the centred place instead.
        if (state.frame.isValid() && isOnSomeScreen(state.frame.toRect()))
            Platform::WindowFrame::restore(*window, state.frame.toRect());
        window->setPinned(state.isPinned);
        window->editor().session().apply(state);
        showDocumentWindow(window);
    }
}

QSet<QUrl> AppDelegate::savedSessionFiles() const
{
    QSet<QUrl> files;
    if (const std::optional<SessionState> session = savedSession()) {
        for (const SessionState::WindowState& window : session->windows) {
            for (const DocumentState& document : window.documents) {
                if (document.fileURL)
                    files.insert(*document.fileURL);
            }
        }
    }
    return files;
}

QByteArray AppDelegate::sessionShape() const
{
    // Which documents sit in which windows in which order; not their text (the
    // autosave pass saves the session for that) nor the frames.
    QByteArray shape;
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        shape += "w:" + QByteArray::number(quintptr(window), 16) + '\n';
        for (const std::shared_ptr<Document>& document : window->editor().windowDocuments()) {
            shape += document->tabID.toByteArray(QUuid::WithoutBraces) + ' ';
            if (document->fileURL)
                shape += document->fileURL->toEncoded();
            shape += '\n';
        }
    }
    return shape;
}

void AppDelegate::followSessionShape()
{
    auto* timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, [this] {
        if (m_isTerminating || m_isAskingToTerminate || sessionShape() == m_savedSessionShape)
            return;
        saveSession();
    });
    timer->start();
}

bool AppDelegate::saveSession()
{
    m_savedSessionShape = sessionShape();
    SessionState session;
    QSet<QUuid> kept;
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        SessionState::WindowState state = window->editor().session().capture();
        state.frame = Platform::WindowFrame::saved(*window);
        state.isPinned = window->isPinned();
        for (const DocumentState& document : std::as_const(state.documents))
            kept.insert(document.tabID);
        session.windows.append(state);
    }
    const Platform::Result<void> stored = SessionStore::save(session);
    bool written = stored.has_value();
    if (!stored && !m_isTerminating && !m_isAskingToTerminate) {
        EditorViewController* editor = activeEditorViewController();
        SessionSaveNotice::tell(stored.error().description, editor ? editor->view()->window() : nullptr);
    }
    if (!SessionStore::overrideFileURL) {
        if (const Platform::Result<QByteArray> json = session.encode()) {
            Platform::UserDefaults::standard().setData(sessionStateKey, *json);
            written = true;
        }
    }
    SessionFileStore::cleanup(kept);
    return written;
}

void AppDelegate::scheduleSessionSave()
{
    if (m_sessionSaveScheduled || m_isTerminating)
        return;
    m_sessionSaveScheduled = true;
    Platform::Dispatch::mainAsync([self = QPointer<AppDelegate>(this)] {
        if (!self || self->m_isTerminating)
            return;
        self->m_sessionSaveScheduled = false;
        self->saveSession();
    });
}

void AppDelegate::restoreAutosavedDocuments()
{
    if (m_windowControllers.isEmpty())
        return;
    // A copy that cannot be read is not text this run can show; it is renamed out
    // of the way once (so it is reported once) and kept for the user.
    if (const QStringList aside = RecoveryStore::setAsideUnreadable(); !aside.isEmpty()) {
        Platform::Alert alert;
        alert.messageText = Localization::string(QStringLiteral("有自動儲存的副本無法讀取"));
        alert.informativeText = Localization::format(QStringLiteral("%d 份副本不是可讀的 UTF-8 文字，已原樣保留在「%@」。"),
                                                     {int(aside.size()), RecoveryStore::directory().toLocalFile()});
        alert.addButton(Localization::string(QStringLiteral("好")));
        alert.runModal();
    }
    const QList<RecoveryStore::Entry> entries = RecoveryStore::entries();
    if (entries.isEmpty())
        return;
    DocumentWindow* first = m_windowControllers.first();

    // A restored untitled tab autosaves under its own identity; its copy is the
    // same text the session brought back, not a second document.
    QHash<QUuid, std::shared_ptr<Document>> restored;
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        for (const std::shared_ptr<Document>& document : window->editor().windowDocuments())
            restored.insert(document->tabID, document);
    }

    int recovered = 0;
    for (const RecoveryStore::Entry& entry : entries) {
        if (const std::shared_ptr<Document> same = restored.value(entry.tabID); same && same->content() == entry.content) {
            RecoveryStore::adopt(entry.tabID);
            continue;
        }
        auto document = std::make_shared<Document>(DocumentDefaults::undoLimit());
        document->setContent(entry.content);
        document->untitledName = QStringLiteral("已復原");
        document->isModified = true;

        EditorViewController& editor = first->editor();
        if (editor.tabBarController()) {
            editor.tabBarController()->addTab(document, true, true);
        } else if (editor.showsOnlyBlankDocument()) {
            editor.setDocument(document);
        } else {
            // Without a tab strip a window shows one document: each further one gets a window.
            DocumentWindow* window = createDocumentWindowController();
            window->editor().setDocument(document);
            showDocumentWindow(window);
        }
        // The old copy goes only once the new one is on disk, so an end right
        // after this launch still finds the text.
        RecoveryStore::write(document->content(), document->tabID);
        if (QFileInfo::exists(RecoveryStore::directory().toLocalFile() + u'/' + tabFileName(document->tabID)))
            RecoveryStore::remove(entry.tabID);
        ++recovered;
    }
    if (recovered == 0)
        return;
    first->raise();
    first->activateWindow();
    // The windows now hold the texts; the session says so before anything else can end the run.
    saveSession();

    Platform::Alert alert;
    alert.messageText = Localization::string(QStringLiteral("已復原未儲存的文件"));
    alert.informativeText =
        Localization::format(QStringLiteral("Korvex 在上次結束前自動儲存了 %d 個未命名文件，已用分頁開啟。"), {recovered});
    alert.addButton(Localization::string(QStringLiteral("好")));
    alert.runModal();
}
