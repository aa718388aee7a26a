#include "EditorWindowSession.h"

#include "EditorFeatures.h"
#include "EditorFileWatchFeature.h"
#include "EditorPaneHost.h"
#include "EditorPaneTree.h"
#include "EditorRootView.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"
#include "EditorViewController.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentDefaults.h>
#include <Korvex/Documents/RegularFile.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Documents/UUIDText.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/WindowFrame.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWindow>

#include <algorithm>

using Platform::TextRange;

namespace {

// The saved session is outside input: a sidecar is read only when it names a
// "<UUID>.txt" directly inside the session folder, never through a link, and
// only when it holds UTF-8. Anything else is skipped.
std::optional<QString> readSidecar(const QString& recorded)
{
    const QFileInfo given(recorded);
    const QString folder = QDir::cleanPath(SessionFileStore::directory().toLocalFile());
    if (!given.isAbsolute() || QDir::cleanPath(given.absolutePath()) != folder || !tabIDFromFileName(given.fileName())
        || given.isSymLink())
        return std::nullopt;
    // Only a regular file: a FIFO of that name would block the launch.
    const auto read = RegularFile::read(folder + u'/' + given.fileName(), -1, RegularFile::Links::refuse);
    if (!read)
        return std::nullopt;
    const QByteArray& bytes = *read;
    QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

} // namespace

EditorWindowSession::EditorWindowSession(EditorViewController& editor)
    : m_editor(editor)
{
}

bool EditorWindowSession::isUnloaded(const Document& document) const
{
    return m_unloaded.contains(document.tabID);
}

void EditorWindowSession::markLoaded(const Document& document)
{
    m_unloaded.remove(document.tabID);
}

SessionState::WindowState EditorWindowSession::capture() const
{
    SessionState::WindowState state;
    const QList<std::shared_ptr<Document>> documents = m_editor.windowDocuments();
    const EditorTextView* textView = m_editor.editorTextView();
    for (const std::shared_ptr<Document>& document : documents) {
        DocumentState saved;
        saved.fileURL = document->fileURL;
        saved.encoding = document->encoding;
        saved.tabID = document->tabID;
        saved.isPinned = document->isPinned;
        saved.isModified = document->isModified;
        saved.lineEnding = document->lineEnding;
        saved.untitledName = document->untitledName;
        if (document == m_editor.document() && textView) {
            // The folded display has offsets of its own: the full text's are kept.
            const TextRange shown = textView->selectedRange();
            const qsizetype length = document->textStorage()->length();
            const qsizetype start = std::min(m_editor.fullTextOffset(shown.location), length);
            saved.selectedRange = m_editor.foldsActive() ? TextRange(start, 0) : shown;
            saved.cursorPosition = saved.selectedRange.location;
            saved.scrollPosition = QPointF(0, m_editor.textScrollOffset());
        } else {
            saved.cursorPosition = document->cursorPosition;
            saved.scrollPosition = document->scrollPosition;
            saved.selectedRange = document->selectedRange;
        }
        if (!document->fileURL) {
            const QString text = document->content();
            if (text.toUtf8().size() <= inlineTextLimit) {
                saved.content = text;
            } else if (const std::optional<QUrl> sidecar = SessionFileStore::writeSidecar(text, document->tabID)) {
                saved.contentFile = sidecar->toLocalFile();
            }
        }
        saved.bookmarks = document->bookmarks().lines();
        state.documents.append(std::move(saved));
    }
    QWidget* root = m_editor.isViewLoaded() ? m_editor.view() : nullptr;
    QWidget* top = root ? root->window() : nullptr;
    const bool inWindow = top && top != root;
    state.frame = inWindow ? QRectF(Platform::WindowFrame::saved(*top)) : QRectF();
    state.isPinned = inWindow && top->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    EditorTabStrip* tabs = m_editor.tabBarController();
    const std::shared_ptr<Document> selected = tabs ? tabs->selectedDocument() : nullptr;
    const qsizetype active = tabs ? documents.indexOf(selected ? selected : m_editor.document()) : -1;
    state.activeDocumentIndex = std::max<qsizetype>(active, 0);
    state.sidebarWidth = m_editor.sidebarPreferredWidth();
    state.sidebarVisible = m_editor.sidebarIsVisible();
    const EditorPaneTree& panes = m_editor.panes();
    state.splitVisible = panes.isSplitVisible();
    state.splitRatio = panes.splitRatio();
    state.paneLayout = qint64(panes.layout());
    if (panes.layout() != EditorPaneLayout::single) {
        QStringList ids;
        const qsizetype count = std::min<qsizetype>(panes.hosts().size(), PaneLayouts::extraPaneCount(panes.layout()));
        for (qsizetype i = 0; i < count; ++i) {
            const std::shared_ptr<Document>& shown = panes.hosts()[i]->document();
            ids.append(shown ? shown->tabID.toString(QUuid::WithoutBraces).toUpper() : QString());
        }
        state.paneDocumentIDs = ids;
    }
    const QList<TextRange>& folded = m_editor.foldedRanges();
    if (!folded.isEmpty()) {
        state.foldedLocation = folded.first().location;
        state.foldedLength = folded.first().length;
    }
    QList<TextRange> folds = folded;
    std::stable_sort(folds.begin(), folds.end(),
                     [](const TextRange& a, const TextRange& b) { return a.location < b.location; });
    state.foldedRanges = folds;
    return state;
}

void EditorWindowSession::apply(const SessionState::WindowState& state)
{
    m_restoring = true;
    m_editor.setSidebarPreferredWidth(std::clamp(state.sidebarWidth, 180.0, 500.0));
    Platform::UserDefaults::standard().set(QStringLiteral("SidebarWidth"), m_editor.sidebarPreferredWidth());
    m_restoreSplit = state.splitVisible.value_or(false);
    const double splitRatio = state.splitRatio.value_or(0.5);
    if (state.foldedRanges && !state.foldedRanges->isEmpty())
        m_restoreFolds = *state.foldedRanges;
    else if (state.foldedLocation && state.foldedLength && *state.foldedLength > 0)
        m_restoreFolds = {TextRange(*state.foldedLocation, *state.foldedLength)};
    else
        m_restoreFolds.clear();

    EditorPaneTree& panes = m_editor.panes();
    EditorTabStrip* tabs = m_editor.tabBarController();
    if (panes.layout() != EditorPaneLayout::single)
        panes.discardPaneEditors();
    if (tabs)
        tabs->clearTabs();
    m_editor.setDocument(nullptr);

    if (state.documents.isEmpty()) {
        auto blank = std::make_shared<Document>();
        m_editor.setDocument(blank);
        m_restoring = false;
        return;
    }

    std::shared_ptr<Document> active;
    QList<std::shared_ptr<Document>> restored;
    QStringList unreadable;
    for (qsizetype i = 0; i < state.documents.size(); ++i) {
        const DocumentState& saved = state.documents[i];
        auto document = std::make_shared<Document>(DocumentDefaults::undoLimit());
        bool unreadableFile = false;
        document->fileURL = saved.fileURL;
        document->encoding = saved.encoding;
        if (!saved.fileURL) {
            std::optional<QString> text = saved.contentFile ? readSidecar(*saved.contentFile) : std::nullopt;
            if (!text)
                text = saved.content;
            if (text) {
                document->setContent(*text);
                document->isModified = saved.isModified.value_or(false);
            }
        } else {
            SecurityScopedBookmarks::shared().activate(*saved.fileURL);
            if (!document->read(*saved.fileURL)) {
                unreadableFile = true;
                unreadable.append(QFileInfo(saved.fileURL->toLocalFile()).fileName());
            }
            document->isModified = false;
        }
        if (saved.lineEnding)
            document->lineEnding = *saved.lineEnding;
        document->untitledName = saved.untitledName;
        // A file shorter than at the capture keeps its caret and selection inside its text.
        const qsizetype length = document->textStorage()->length();
        document->cursorPosition = std::clamp<qint64>(saved.cursorPosition, 0, length);
        const qsizetype start = std::clamp<qsizetype>(saved.selectedRange.location, 0, length);
        document->selectedRange = {start, std::clamp<qsizetype>(saved.selectedRange.length, 0, length - start)};
        document->scrollPosition = saved.scrollPosition;
        if (!saved.tabID.isNull())
            document->tabID = saved.tabID;
        // The tab stays with its file, but its empty text is never saved over the file.
        if (unreadableFile)
            m_unloaded.insert(document->tabID);
        document->isPinned = saved.isPinned;
        document->bookmarks().setLines(saved.bookmarks.value_or(QList<qint64>()));
        if (i == state.activeDocumentIndex)
            active = document;
        restored.append(document);
        if (tabs)
            tabs->addTab(document, false, true);
    }
    m_editor.setDocument(active ? active : restored.first());
    const qsizetype selected = std::clamp<qsizetype>(state.activeDocumentIndex, 0, restored.size() - 1);
    m_editor.selectDocumentTab(restored[selected]);

    const std::optional<EditorPaneLayout> layout =
        PaneLayouts::fromRawValue(state.paneLayout.value_or(qint64(EditorPaneLayout::single)));
    if (layout && *layout != EditorPaneLayout::single) {
        panes.setLayout(*layout);
        if (state.paneDocumentIDs) {
            QHash<QString, std::shared_ptr<Document>> byID;
            for (const std::shared_ptr<Document>& document : restored)
                byID.insert(document->tabID.toString(QUuid::WithoutBraces).toUpper(), document);
            for (qsizetype p = 0; p < state.paneDocumentIDs->size() && p < panes.hosts().size(); ++p) {
                const QString& id = state.paneDocumentIDs->at(p);
                panes.hosts()[p]->setDocument(id.isEmpty() ? nullptr : byID.value(id));
            }
            m_editor.relayout();
        }
    }
    if (m_editor.sidebarController())
        m_editor.setSidebarVisible(state.sidebarVisible);
    else
        m_editor.markSidebarVisible(state.sidebarVisible);
    EditorFeatures::of<EditorFileWatchFeature>(m_editor).refresh(true);
    panes.setSplitRatio(std::clamp(splitRatio, 0.2, 0.8));
    QWidget* root = m_editor.isViewLoaded() ? m_editor.view() : nullptr;
    if (root && root->window() != root)
        scheduleRestoreSplitAndFolds();
    m_restoring = false;
    if (!unreadable.isEmpty())
        tellAboutUnreadableFiles(unreadable);
}

void EditorWindowSession::tellAboutUnreadableFiles(const QStringList& names)
{
    // Told once, after the window is built; the tabs stay and are not written
    // until their file can be read again.
    Platform::Dispatch::mainAsync([self = QPointer<EditorViewController>(&m_editor), names] {
        if (!self)
            return;
        Platform::Alert alert;
        alert.messageText = Localization::format(QStringLiteral("無法讀取「%@」。"), {names.join(QStringLiteral("、"))});
        alert.informativeText = Localization::string(QStringLiteral("無法讀取這個檔案的內容。"));
        self->ask(alert);
    });
}

void EditorWindowSession::restoreSplitAndFolds()
{
    EditorPaneTree& panes = m_editor.panes();
    if (m_restoreSplit && !panes.isSplitVisible()) {
        if (m_editor.isMarkdownDocument())
            panes.createSplitEditor();
        else
            panes.setLayout(EditorPaneLayout::two);
    }
    if (!m_restoreFolds.isEmpty())
        m_editor.restoreFolds(m_restoreFolds);
    m_restoreSplit = false;
    m_restoreFolds.clear();
}

void EditorWindowSession::scheduleRestoreSplitAndFolds()
{
    if (!m_restoreSplit && m_restoreFolds.isEmpty())
        return;
    Platform::Dispatch::mainAsyncAfter(0.9, [self = QPointer<EditorViewController>(&m_editor)] {
        if (self)
            self->session().restoreSplitAndFolds();
    });
}
