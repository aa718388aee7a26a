// Which document the window shows, and how files come into it.
#include "EditorViewController.h"

#include "EditorChangeAnnouncer.h"

#include "EditorDocumentReader.h"
#include "EditorPaneHost.h"
#include "EditorPaneTree.h"
#include "EditorRootView.h"
#include "EditorHost.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"
#include "EditorWindowSession.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentDefaults.h>
#include <Korvex/Documents/DocumentError.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Platform/UI/Alert.h>

#include <QEventLoop>
#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>

// Decides which document the editor shows and brings files into it from disk. A URL passes the
// access check, then selects an open tab, fills a blank document or gets a tab of its own once
// m_reader delivers the text. Whatever the way in, documentDidChange moves the document's storage,
// selection and scroll position into the text view, but it does so just while isProgrammaticUpdate
// is set, so callers raise that flag around it. Reloads keep the same document object and
// therefore go through showDocumentReadAgain or reloadSilently instead of setDocument.
void EditorViewController::setDocumentReader(EditorDocumentReader* reader)
{
    m_reader = reader;
}

// Setting the document already shown does nothing, so a text read again needs another route to the
// view. Null is allowed and leaves the view with an empty storage.
void EditorViewController::setDocument(std::shared_ptr<Document> document)
{
    if (document == m_document)
        return;
    m_document = std::move(document);
    m_changes->follow(m_document);
    isProgrammaticUpdate = true;
    documentDidChange();
    isProgrammaticUpdate = false;
}

// The strip's list wins; without a strip the answer is the shown document or an empty list.
// Autosave and applyUndoLimit both work through this list.
QList<std::shared_ptr<Document>> EditorViewController::windowDocuments() const
{
    if (m_tabBarController)
        return m_tabBarController->documents();
    if (m_document)
        return {m_document};
    return {};
}

// Tells openDocumentInTab that a file may take over the current document instead of getting a tab
// beside it.
bool EditorViewController::showsOnlyBlankDocument() const
{
    const QList<std::shared_ptr<Document>> documents = windowDocuments();
    return documents.size() <= 1 && m_document && !m_document->fileURL && !m_document->isModified
        && m_document->content().isEmpty();
}

// The order matters: folds are opened and the view's state is stored in the outgoing document
// before setDocument puts the other text into the view.
void EditorViewController::switchToDocument(const std::shared_ptr<Document>& document)
{
    if (document == m_document)
        return;
    // The caret and scroll position kept for the outgoing document are the full text's.
    unfoldAllFolds();
    // Held in its own pointer, as setDocument replaces m_document while the outgoing document is
    // still needed for the pane swap and the undo clean-up.
    const std::shared_ptr<Document> outgoing = m_document;
    if (outgoing && m_textView) {
        outgoing->selectedRange = m_textView->selectedRange();
        outgoing->cursorPosition = outgoing->selectedRange.location;
        outgoing->scrollPosition = QPointF(0, textScrollOffset());
    }
    // A pane showing the incoming document takes the outgoing one: the two swap.
    for (const std::shared_ptr<EditorPaneHost>& host : paneHosts())
        if (document && host->document() == document)
            host->setDocument(outgoing);
    setDocument(document);
    if (m_textView)
        m_textView->setEditable(true);
    installDocumentUndoManager();

    // Only the shown tab, the tab just left and the tabs shown in panes keep their undo histories.
    if (m_tabBarController) {
        // Collected after the swap above, so it names what the panes show now. The raw pointers
        // are compared for identity and not followed.
        QSet<const Document*> inPanes;
        for (const std::shared_ptr<EditorPaneHost>& host : paneHosts())
            inPanes.insert(host->document().get());
        for (const std::shared_ptr<Document>& tab : m_tabBarController->documents()) {
            if (tab != document && tab != outgoing && !inPanes.contains(tab.get()))
                tab->undoManager().removeAllActions();
        }
    }
    Q_EMIT m_events->documentSwitched(document);
    if (!m_session->isRestoring())
        focusEditorIfNeeded();
}

// Does nothing until the view is built; the document simply waits in m_document. documentWillShow
// is sent before the view's storage changes and documentShown after the title, status bar and
// first tab are up to date.
void EditorViewController::documentDidChange()
{
    if (!m_view || !isUIBuilt)
        return;
    if (!m_document) {
        // An empty storage replaces the old one, so the view does not go on showing the text of a
        // document that was let go.
        applyEditorStorage(std::make_shared<Platform::TextStorage>());
        return;
    }
    Q_EMIT m_events->documentWillShow(m_document);
    if (isProgrammaticUpdate) {
        // Storage first, then selection, then scroll position: the last two are places in the new
        // text and mean nothing against the old one.
        applyEditorStorage(m_document->textStorage());
        m_textView->setSelectedRange(m_document->selectedRange);
        setTextScrollOffset(std::max<double>(0, m_document->scrollPosition.y()));
        relayout();
    }
    installDocumentUndoManager();
    updateWindowTitle();
    updateStatusBar();
    ensureInitialTab();
    Q_EMIT m_events->documentShown(m_document);
}

bool EditorViewController::isReadyForUser() const
{
    return isUIBuilt && !m_session->isRestoring();
}

void EditorViewController::selectDocumentTab(const std::shared_ptr<Document>& document)
{
    if (m_tabBarController)
        m_tabBarController->selectTab(*document);
    // A strip that does not show the selected tab by itself leaves it to us.
    if (m_document != document)
        switchToDocument(document);
}

void EditorViewController::releasePaneEditorResources()
{
    // Work is stopped before the undo manager and the document are taken away, so it does not run
    // on against a view being emptied.
    stopEditorWork();
    // The document keeps its text and history; the view lets go of both.
    if (m_textView)
        m_textView->setDocumentUndoManager({});
    setDocument(nullptr);
}

// Access is activated before canOpen looks at the file. A refusal has already been shown to the
// user here, so callers just return on false.
bool EditorViewController::grantAndCheck(const QUrl& url)
{
    SecurityScopedBookmarks::shared().activate(url);
    if (Document::canOpen(url))
        return true;
    m_host.showUnsupportedFileAlert(url);
    return false;
}

// The cases run from cheapest to newest: select a tab that has the file, ignore a file already
// being read, reuse a blank document, and add a tab last. OpenCheck::done is passed on because the
// check was made above; repeating it could show the alert twice.
void EditorViewController::openDocumentInTab(const QUrl& url, OpenCheck check)
{
    if (check == OpenCheck::needed && !grantAndCheck(url))
        return;
    if (!m_tabBarController) {
        openDocument(url, OpenCheck::done);
        return;
    }
    if (m_tabBarController->selectTab(url)) {
        focusEditorIfNeeded();
        return;
    }
    // A large file still being read gets its tab when the read ends; asking
    // again meanwhile (a double click) must not open it twice.
    if (m_reader && m_reader->readingURLs().contains(url))
        return;
    if (showsOnlyBlankDocument()) {
        openDocument(url, OpenCheck::done);
        return;
    }
    addTabReadFrom(url);
}

void EditorViewController::addTabReadFrom(const QUrl& url)
{
    if (m_reader)
        m_reader->read(url, [this](const QUrl& url, Platform::Result<TextFile> file) { addTabWith(url, std::move(file)); });
}

// The tab is added after the text was read successfully, so a failed read shows its error and
// leaves no empty tab behind.
void EditorViewController::addTabWith(const QUrl& url, Platform::Result<TextFile> file)
{
    auto document = std::make_shared<Document>(DocumentDefaults::undoLimit());
    if (auto read = document->read(url, std::move(file)); !read) {
        showError(read.error());
        return;
    }
    DocumentDefaults::noteRecentDocument(*document);
    if (m_tabBarController)
        m_tabBarController->addTab(document, true, true);
    else
        m_host.openInNewWindow(url);
}

// Reads the file into the document on show, unlike openDocumentInTab, which prefers a separate
// tab. Without a document there is nothing to read into and the call ends.
void EditorViewController::openDocument(const QUrl& url, OpenCheck check)
{
    if (check == OpenCheck::needed && !grantAndCheck(url))
        return;
    if (!m_document)
        return;
    // Unsaved edits are never read over: another file goes beside them.
    if (m_document->isModified && m_document->fileURL != url) {
        if (m_tabBarController)
            addTabReadFrom(url);
        else
            m_host.openInNewWindow(url);
        return;
    }
    if (!m_reader)
        return;
    // The lambda keeps its own pointer to the document that was shown when the read began. If A
    // was shown then and B is shown when the text arrives, the two differ and the file goes to
    // addTabWith, leaving B alone.
    m_reader->read(url, [this, document = m_document](const QUrl& url, Platform::Result<TextFile> file) {
        // The window moved on while a large file was read (another document shown,
        // or typing into this one): the file goes beside it instead.
        if (document != m_document || (document->isModified && document->fileURL != url)) {
            addTabWith(url, std::move(file));
            return;
        }
        showDocumentReadAgain(m_document->read(url, std::move(file)));
    });
}

// Shared end of openDocument and of the two reloads that ask about edits. A failed read returns
// before the caret and scroll position are touched; a good one sends both back to the start.
void EditorViewController::showDocumentReadAgain(const Platform::Result<void>& read)
{
    if (!read) {
        showError(read.error());
        return;
    }
    m_session->markLoaded(*m_document);
    DocumentDefaults::noteRecentDocument(*m_document);
    // Reset in the document first, because documentDidChange copies these values into the view. An
    // old caret at 900 would lie past the end of a text that is now 100 long.
    m_document->selectedRange = {};
    m_document->cursorPosition = 0;
    m_document->scrollPosition = {};
    isProgrammaticUpdate = true;
    // The storage is the same object; its whole text changed.
    cachedDocumentHeight = 0;
    if (m_textView)
        m_textView->setSelectedRange({});
    setTextScrollOffset(0);
    documentDidChange();
    isProgrammaticUpdate = false;
    // The view kept its storage, so nothing else says that the colours are out of date.
    scheduleSyntaxHighlight();
    Q_EMIT m_events->documentReloaded(m_document);
}

void EditorViewController::menuReloadDocument()
{
    if (!m_document || !m_document->fileURL)
        return;
    if (!confirmReloadDiscardingEdits())
        return;
    // This read returns its result directly instead of going through m_reader, so the document
    // can't change between the question and the reload.
    showDocumentReadAgain(m_document->read(*m_document->fileURL));
}

bool EditorViewController::confirmReloadDiscardingEdits()
{
    if (!m_document || !m_document->isModified)
        return true;
    Platform::Alert alert;
    alert.messageText = Localization::string(QStringLiteral("重新載入目前檔案"));
    alert.informativeText = Localization::string(QStringLiteral("如果不儲存，你的變更將會遺失。"));
    alert.addButton(Localization::string(QStringLiteral("重新載入")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    // The reload button was added first, so firstButtonReturn means reload. Any other answer,
    // including abortResponse from ask, keeps the edits.
    return ask(alert) == Platform::Alert::firstButtonReturn;
}

void EditorViewController::newTabAction()
{
    if (!m_tabBarController) {
        m_host.newDocumentWindow();
        return;
    }
    // Asked before the tab is added, since adding and selecting it can change which editor has the
    // focus.
    const bool fromPane = m_panes && m_panes->focusedEditor() != this;
    m_tabBarController->addTab(std::make_shared<Document>(DocumentDefaults::undoLimit()), true, true);
    // The new tab shows here, not in the pane that had the focus: so does the typing.
    if (fromPane && m_textView)
        m_textView->setFocus(Qt::OtherFocusReason);
}

void EditorViewController::ensureInitialTab()
{
    // documentDidChange calls this each time it shows a document; the test for an empty strip
    // keeps later calls from adding a second tab.
    if (m_tabBarController && m_tabBarController->documents().isEmpty() && m_document)
        m_tabBarController->addTab(m_document, false, true);
}

void EditorViewController::displayGeneratedContent(const QString& text, const QString& name)
{
    if (!m_document)
        return;
    // Without a file URL the autosave treats the text as untitled, so it can't be written over the
    // file the document had before.
    m_document->fileURL.reset();
    m_document->untitledName = name;
    m_document->setContent(text);
    // Cleared after setContent, so the flag ends up false whatever that call did to it. Autosave
    // skips the text until it is edited.
    m_document->isModified = false;
    isProgrammaticUpdate = true;
    applyEditorStorage(m_document->textStorage());
    cachedDocumentHeight = 0;
    if (m_textView)
        m_textView->setSelectedRange({});
    setTextScrollOffset(0);
    isProgrammaticUpdate = false;
    updateWindowTitle();
    ensureInitialTab();
    relayout();
}

void EditorViewController::applyUndoLimit(int levels)
{
    // Values below 1 become 0: -3 gives 0, while 50 stays 50.
    const int limit = levels < 1 ? 0 : levels;
    for (const std::shared_ptr<Document>& document : windowDocuments())
        document->undoManager().setLevelsOfUndo(limit);
}

// The shown document's history comes first; the view's own manager serves when there is no
// document, and the result is null when there is no view either.
Platform::UndoManager* EditorViewController::currentUndoManager() const
{
    if (m_document)
        return &m_document->undoManager();
    return m_textView ? m_textView->documentUndoManager() : nullptr;
}

void EditorViewController::goToLine(qsizetype line)
{
    if (!m_textView || line <= 0)
        return;
    // The number is the document's line, whatever the view shows of it.
    const Platform::TextStorage& full = m_foldsActive && m_document ? *m_document->textStorage() : *m_textView->textStorage();
    const qsizetype target = full.lineStart(std::min(line, full.lineCount()) - 1);
    const Platform::TextStorage& shown = *m_textView->textStorage();
    // The offset in the full text is translated to the shown text, which is shorter while folds
    // are closed, and kept within its length. The caret then goes to the start of the shown line
    // holding that offset.
    const qsizetype at = std::min(shownTextOffset(target), shown.length());
    const qsizetype caret = shown.lineRangeForRange(Platform::TextRange{at, 0}).location;
    m_textView->setSelectedRange(Platform::TextRange{caret, 0});
    ensureCaretVisible();
    relayout();
    m_textView->setFocus(Qt::OtherFocusReason);
}

void EditorViewController::goToLine()
{
    Platform::Alert alert;
    alert.messageText = Localization::string(QStringLiteral("跳轉到行"));
    alert.informativeText = Localization::string(QStringLiteral("請輸入行號"));
    alert.addButton(Localization::string(QStringLiteral("跳轉")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    auto* field = new QLineEdit;
    field->setFixedSize(200, 24);
    field->setPlaceholderText(Localization::string(QStringLiteral("行號")));
    alert.accessoryView = field;
    alert.initialFirstResponder = field;
    const int response = alert.runModal();
    // The text is copied out before the field is deleted, and the field is deleted before the
    // answer is tested, so cancelling frees it too.
    const QString text = field->text();
    delete field;
    if (response != Platform::Alert::firstButtonReturn)
        return;
    // Stricter than toLongLong, which would accept blanks around the number.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch())
        return;
    bool ok = false;
    const qlonglong line = text.toLongLong(&ok);
    // A number too large for qlonglong, such as 99999999999999999999, matches the pattern but
    // leaves ok false and is dropped. 0 and -3 get through here and are turned away by goToLine.
    if (ok)
        goToLine(line);
}

// Makes a sheet behave like a modal call: a local event loop runs until the answer arrives.
// Without a separate visible window to attach the sheet to, the alert runs modally.
int EditorViewController::ask(Platform::Alert& alert)
{
    QWidget* top = window();
    if (!top || top == m_view || !top->isVisible())
        return alert.runModal();
    std::optional<int> answer;
    QEventLoop loop;
    alert.beginSheet(top, [&answer, &loop](int response) {
        answer = response;
        loop.quit();
    });
    // The answer may come before beginSheet returns. quit() has no effect on a loop not yet
    // running, so starting it then would wait for an answer already given.
    if (!answer)
        loop.exec();
    return answer.value_or(Platform::Alert::abortResponse);
}

void EditorViewController::showError(const Platform::Error& error)
{
    Platform::Alert::forError(error).runModal();
}

void EditorViewController::recolourViewsOf(const std::shared_ptr<Document>& document)
{
    // A text read again keeps its storage object, so nothing else tells the views
    // that show it, here and in the other panes, that their colours are stale.
    if (document == m_document)
        scheduleSyntaxHighlight();
    for (const std::shared_ptr<EditorPaneHost>& host : paneHosts()) {
        if (host->document() == document && host->editor())
            host->editor()->scheduleSyntaxHighlight();
    }
}

void EditorViewController::reloadSilently(const std::shared_ptr<Document>& document, const QDateTime& date)
{
    if (!document || !document->fileURL)
        return;
    // Taken before the read changes the text. A document that is not on show has no caret in this
    // view and gets 0.
    const qsizetype caret = m_textView && document == m_document ? m_textView->selectedRange().location : 0;
    const double offset = textScrollOffset();
    // A failed read ends here without an alert, and the view, tab and title stay as they were.
    if (!document->read(*document->fileURL))
        return;
    m_session->markLoaded(*document);
    // The date passed in is a fallback for when the read left none; a date the document already
    // has is kept.
    if (!document->lastKnownModificationDate)
        document->lastKnownModificationDate = date;
    if (document == m_document && m_textView) {
        isProgrammaticUpdate = true;
        applyEditorStorage(document->textStorage());
        cachedDocumentHeight = 0;
        // The text may have become shorter: a caret at 500 in a text now 320 long goes to 320. A
        // selection is reduced to its start, while the scroll position is put back, unlike in
        // showDocumentReadAgain.
        const qsizetype clamped = std::min(caret, document->textStorage()->length());
        m_textView->setSelectedRange(Platform::TextRange{clamped, 0});
        setTextScrollOffset(offset);
        isProgrammaticUpdate = false;
    }
    updateWindowTitle();
    syncTab(*document);
    relayout();
    updateStatusBar();
    recolourViewsOf(document);
    Q_EMIT m_events->documentReloaded(document);
}

// Reads the shown local file again with the given encoding. It shares the question about unsaved
// edits and the reset to the top with menuReloadDocument.
void EditorViewController::reloadActiveDocument(const TextEncoding& encoding)
{
    if (!m_document || !m_document->fileURL || !m_document->fileURL->isLocalFile())
        return;
    if (!confirmReloadDiscardingEdits())
        return;
    showDocumentReadAgain(m_document->reload(*m_document->fileURL, encoding));
}
