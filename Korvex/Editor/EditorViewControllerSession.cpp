// A window's state for the saved session, and the window rebuilt from one.
#include "EditorViewController.h"

#include "EditorRootView.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentDefaults.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Documents/UUIDText.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>

namespace {

// Untitled texts up to this many UTF-8 bytes stay inside the session JSON.
constexpr qsizetype inlineTextLimit = 262144;

// The saved session is read from disk like any other outside input: a sidecar is
// taken only when it names a "<UUID>.txt" directly inside the session folder, and
// never through a link. Anything else is skipped, never opened.
std::optional<QString> readSidecar(const QString& recorded)
{
    // Both folders are cleaned before they are compared, so ".." cannot lead out: with the session
    // folder /s, a recorded /s/../x/name.txt has the folder /x and is refused.
    const QFileInfo given(recorded);
    const QString folder = QDir::cleanPath(SessionFileStore::directory().toLocalFile());
    if (!given.isAbsolute() || QDir::cleanPath(given.absolutePath()) != folder || !tabIDFromFileName(given.fileName())) {
        qWarning("Korvex session: ignored a sidecar outside the session folder: %s", qPrintable(recorded));
        return std::nullopt;
    }
    // Built from the session folder and the bare file name, so the path tested for a link and then
    // opened is inside that folder whatever spelling was recorded.
    const QString path = folder + u'/' + given.fileName();
    if (QFileInfo(path).isSymLink()) {
        qWarning("Korvex session: ignored a linked sidecar: %s", qPrintable(recorded));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// Gives back a document even when its file or sidecar cannot be read. The text is loaded first,
// because cursor and selection are fitted to its length, and the saved line ending is set after
// loading so that it has the last word.
std::shared_ptr<Document> restoredDocument(const DocumentState& state)
{
    auto document = std::make_shared<Document>(DocumentDefaults::undoLimit());
    document->encoding = state.encoding;
    if (state.fileURL) {
        document->fileURL = state.fileURL;
        // Activated before the read, so that access granted through a bookmark is in force when
        // the file is opened.
        SecurityScopedBookmarks::shared().activate(*state.fileURL);
        // An unreadable file still gets its tab, empty, under its own location.
        if (!document->read(*state.fileURL))
            document->fileURL = state.fileURL;
    } else {
        std::optional<QString> text;
        if (state.contentFile)
            text = readSidecar(*state.contentFile);
        // A sidecar that was refused or could not be opened falls back to the text inside the
        // session; with neither, the document stays empty.
        if (!text)
            text = state.content;
        if (text) {
            document->setContent(*text);
            // Set after setContent, so the saved flag stands whatever setting the text does to it;
            // a missing flag counts as unmodified.
            document->isModified = state.isModified.value_or(false);
        }
    }
    if (state.lineEnding)
        document->lineEnding = *state.lineEnding;
    document->untitledName = state.untitledName;
    const qsizetype length = document->content().size();
    document->cursorPosition = std::clamp<qint64>(state.cursorPosition, 0, length);
    // The file may have become shorter since the session was saved. With a length of 100, a
    // selection at 90 of length 30 is cut to 10, and one at 150 becomes an empty selection at 100.
    const qsizetype start = std::clamp<qsizetype>(state.selectedRange.location, 0, length);
    document->selectedRange = {start, std::clamp<qsizetype>(state.selectedRange.length, 0, length - start)};
    document->scrollPosition = state.scrollPosition;
    // A null ID in the state leaves the document the one it already has.
    if (!state.tabID.isNull())
        document->tabID = state.tabID;
    document->isPinned = state.isPinned;
    if (state.bookmarks)
        document->bookmarks = QSet<qint64>(state.bookmarks->begin(), state.bookmarks->end());
    return document;
}

} // namespace

// Collects the window's documents in their order. This is more than a read: a long untitled text
// is written to a sidecar file on the way.
SessionState::WindowState EditorViewController::captureSession()
{
    SessionState::WindowState state;
    const QList<std::shared_ptr<Document>> documents = windowDocuments();
    for (const std::shared_ptr<Document>& document : documents) {
        DocumentState saved;
        saved.fileURL = document->fileURL;
        saved.encoding = document->encoding;
        saved.tabID = document->tabID;
        saved.isPinned = document->isPinned;
        saved.isModified = document->isModified;
        saved.lineEnding = document->lineEnding;
        saved.untitledName = document->untitledName;
        // For the shown document the text view and the current scroll offset are asked, not the
        // document's own fields, which serve the other tabs.
        if (document == m_document && m_textView) {
            saved.selectedRange = m_textView->selectedRange();
            saved.cursorPosition = saved.selectedRange.location;
            saved.scrollPosition = QPointF(0, m_textScrollOffset);
        } else {
            saved.selectedRange = document->selectedRange;
            saved.cursorPosition = document->cursorPosition;
            saved.scrollPosition = document->scrollPosition;
        }
        // A file keeps its text on disk; only untitled texts travel with the session.
        if (!document->fileURL) {
            // One UTF-16 unit takes at most 3 bytes in UTF-8, so up to 87381 units (262144 / 3)
            // fit without being converted. Beyond that the bytes are counted: 100000 ASCII letters
            // stay inline, while 100000 Chinese characters of 3 bytes each make 300000 and go to a
            // sidecar.
            const QString& text = document->content();
            // UTF-8 never takes fewer bytes than UTF-16 units, so short texts skip the count.
            if (text.size() <= inlineTextLimit / 3 || text.toUtf8().size() <= inlineTextLimit) {
                saved.content = text;
            } else if (const std::optional<QUrl> sidecar = SessionFileStore::writeSidecar(text, document->tabID)) {
                saved.contentFile = sidecar->toLocalFile();
            }
        }
        QList<qint64> bookmarks(document->bookmarks.begin(), document->bookmarks.end());
        // A QSet has no fixed order; sorting makes equal bookmarks give equal saved lists.
        std::sort(bookmarks.begin(), bookmarks.end());
        saved.bookmarks = bookmarks;
        state.documents.append(saved);
    }
    if (QWidget* shownIn = window(); shownIn && shownIn != m_view) {
        state.frame = shownIn->geometry();
        state.isPinned = shownIn->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    }
    // indexOf gives -1 when no listed document is shown, which becomes the first tab.
    state.activeDocumentIndex = std::max<qsizetype>(0, documents.indexOf(m_document));
    state.sidebarWidth = sidebarPreferredWidth;
    state.sidebarVisible = sidebarIsVisible;
    state.splitVisible = isSplitVisible;
    state.splitRatio = splitRatio;
    state.paneLayout = 1;
    state.foldedRanges = QList<Platform::TextRange>();
    return state;
}

void EditorViewController::applySession(const SessionState::WindowState& state)
{
    // Stays set while tabs and document are replaced, so both ways out of this method must clear
    // it.
    isRestoringSession = true;
    // Saved numbers are brought into range before use: a width of 900 becomes 500, and the
    // corrected value is what goes into the defaults.
    sidebarPreferredWidth = std::clamp(state.sidebarWidth, 180.0, 500.0);
    Platform::UserDefaults::standard().setDouble(QStringLiteral("SidebarWidth"), sidebarPreferredWidth);
    if (tabBarController)
        tabBarController->clearTabs();
    setDocument(nullptr);
    // A session without documents still leaves the window with one new, empty document.
    if (state.documents.isEmpty()) {
        setDocument(std::make_shared<Document>(DocumentDefaults::undoLimit()));
        isRestoringSession = false;
        return;
    }
    // The empty list was dealt with above, so the upper bound is at least 0, as std::clamp needs.
    // Index 7 with three documents selects the last, 2.
    const qsizetype active = std::clamp<qint64>(state.activeDocumentIndex, 0, state.documents.size() - 1);
    std::shared_ptr<Document> shown;
    for (qsizetype i = 0; i < state.documents.size(); ++i) {
        const std::shared_ptr<Document> document = restoredDocument(state.documents.at(i));
        if (i == active)
            shown = document;
        // The strip selects the active tab itself; the editor is told once, below.
        if (tabBarController)
            tabBarController->addTab(document, false, i == active);
    }
    setDocument(shown);
    sidebarIsVisible = state.sidebarVisible;
    refreshFileWatchers(true);
    // A session without a ratio splits in the middle, and neither side gets less than a fifth.
    splitRatio = std::clamp(state.splitRatio.value_or(0.5), 0.2, 0.8);
    isRestoringSession = false;
}
