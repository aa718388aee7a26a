// The window title, keyboard focus and what follows each edit and selection
// change; the status line itself is drawn by the window's EditorStatusBar.
#include "EditorViewController.h"

#include "EditorChangeAnnouncer.h"
#include "EditorChrome.h"

#include "BookmarkHighlights.h"
#include "EditorHost.h"
#include "EditorPaneTree.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentExtension.h>

#include <QUrlQuery>

void EditorViewController::updateStatusBar()
{
    // An edit, the caret that follows it and the features that hear of them all
    // ask; the line is composed once for them.
    Q_EMIT m_chrome->statusStale();
}

QString EditorViewController::documentExtension() const
{
    return m_document ? DocumentExtension::of(*m_document) : QString();
}

QString EditorViewController::languageDisplayName(const QString& extension)
{
    struct Row {
        std::initializer_list<const char*> extensions;
        const char* name;
    };
    static const Row rows[] = {
        {{"swift"}, "Swift"}, {{"m", "mm"}, "Objective-C"}, {{"c", "h"}, "C"}, {{"cc", "cpp", "cxx", "hpp"}, "C++"},
        {{"js", "mjs", "cjs"}, "JavaScript"}, {{"jsx"}, "JSX"}, {{"ts"}, "TypeScript"}, {{"tsx"}, "TSX"},
        {{"py", "pyw"}, "Python"}, {{"rb"}, "Ruby"}, {{"php", "phtml"}, "PHP"}, {{"lua"}, "Lua"}, {{"r"}, "R"},
        {{"yaml", "yml"}, "YAML"}, {{"toml"}, "TOML"}, {{"ini", "conf", "cfg", "properties"}, "Config"},
        {{"java"}, "Java"}, {{"kt", "kts"}, "Kotlin"}, {{"cs"}, "C#"}, {{"go"}, "Go"}, {{"rs"}, "Rust"},
        {{"json", "jsonc", "json5"}, "JSON"}, {{"html", "htm", "xhtml"}, "HTML"}, {{"xml", "plist"}, "XML"},
        {{"css"}, "CSS"}, {{"scss", "sass", "less"}, "SCSS"}, {{"md", "markdown", "mdown", "mkd"}, "Markdown"},
        {{"sh", "bash", "zsh", "fish"}, "Shell"}, {{"sql"}, "SQL"}, {{"txt", "text", ""}, "Plain Text"},
    };
    const QString lower = extension.toLower();
    for (const Row& row : rows) {
        for (const char* candidate : row.extensions) {
            if (lower == QLatin1StringView(candidate))
                return QString::fromLatin1(row.name);
        }
    }
    return lower.toUpper();
}

bool EditorViewController::isMarkdownDocument() const
{
    static const QStringList markdown{QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("mdown"),
                                      QStringLiteral("mkd")};
    return m_document && markdown.contains(documentExtension());
}

void EditorViewController::syncTab(const Document& document)
{
    if (m_tabBarController)
        m_tabBarController->syncTab(document);
    // A pane's header names its document as the tab does.
    if (m_panes)
        m_panes->refreshHeaders(document);
}

void EditorViewController::updateWindowTitle()
{
    Q_EMIT m_events->titleChanged();
}

void EditorViewController::focusEditorIfNeeded()
{
    Q_EMIT m_events->focusRequested();
}

void EditorViewController::textDidChange(const Platform::TextChange& change)
{
    if (isApplyingText || !m_textView || !m_document)
        return;
    if (m_foldsActive) {
        unfoldAllFolds();
        return;
    }
    // Not shown yet (the view is built later): nothing here follows it.
    if (m_textView->textStorage() != m_document->textStorage())
        return;
    Q_EMIT m_events->textChanged(change);
}

void EditorViewController::followEdit()
{
    // The document shares the view's storage: it already holds the new text.
    if (m_document)
        m_document->noteEdit();
    refreshBookmarkHighlights();
    // A pane's editor tells its header and its window's tab (titleChanged).
    updateWindowTitle();
    updateStatusBar();
    // The selection change held for this edit follows at once and brings the
    // caret into view itself.
    if (!m_changes->isHoldingSelection() || isProgrammaticUpdate)
        ensureCaretVisible();
}

void EditorViewController::selectionDidChange()
{
    if (!m_textView)
        return;
    // The caret following an edit is told after the edit.
    if (m_changes->holdsSelection())
        return;
    // A text swap resets the view's selection; that is not the document's.
    if (m_document && !isApplyingText) {
        m_document->selectedRange = m_textView->selectedRange();
        m_document->cursorPosition = m_document->selectedRange.location;
    }
    updateStatusBar();
    if (isApplyingText || isProgrammaticUpdate)
        return;
    m_textView->applyBracketHighlight();
    ensureCaretVisible();
    Q_EMIT m_events->selectionChanged();
}

bool EditorViewController::handleEditorLink(const QUrl& url)
{
    if (url.scheme() != u"korvex" || url.host() != u"open")
        return false;
    const QUrlQuery query(url);
    const QString path = query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
    if (path.isEmpty())
        return false;
    bool ok = false;
    const QString lineText = query.queryItemValue(QStringLiteral("line"));
    int line = lineText.isEmpty() ? 1 : lineText.toInt(&ok);
    if (!lineText.isEmpty() && !ok)
        line = 1;
    m_host.openFile(path, line);
    return true;
}

void EditorViewController::refreshBookmarkHighlights()
{
    if (!m_textView || !m_document)
        return;
    for (EditorTextView* view : textViews())
        BookmarkHighlights::paint(*view, m_document->bookmarks());
    m_textView->paintExtraSelectionHighlights();
}
