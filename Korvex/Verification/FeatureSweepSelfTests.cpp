// Self-test of a row of the editor window's editing and view commands on a
// three-line document, each run through the command registry as a menu sends it.
#include "MemoryAuditRunner.h"
#include "OffscreenEditorWindow.h"
#include "SavedDefaults.h"
#include "SelfTestRunner.h"

#include <Korvex/Chrome/TabBarController.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentDefaults.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Editor/ViewSwitches.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorStatusBar.h>

#include <QAction>

#include <algorithm>

void SelfTestRunner::testFeatureSweep()
{
    // Declared before the window and so destroyed after it, which keeps it in force while the
    // editor is torn down.
    const SavedDefaults saved({QStringLiteral("ShowStatusBar")});
    auto document = std::make_shared<Document>(DocumentDefaults::undoLimit());
    // The lines are neither sorted nor in reverse order, so a sort that does nothing cannot pass.
    document->setContent(QStringLiteral("b\na\nc\n"));
    OffscreenEditorWindow window(QStringLiteral("sweep"), QSize(900, 600), document);
    EditorViewController& editor = window.editor();
    EditorTextView* view = editor.editorTextView();
    if (!view)
        return;

    const auto selectAll = [view] { view->setSelectedRange({0, view->string().size()}); };
    const auto text = [view] { return view->string(); };
    // The rows form a chain on one document, each starting from the text the row before it left: b
    // a c, sorted to a b c, reversed to c b a, then upper case and lower case. Changing the order
    // or dropping a row changes what the later rows must expect.
    const struct {
        const char* selector;
        const char* expected;
        const char* name;
    } rewrites[] = {
        {"menuSortLinesAscending:", "a\nb\nc\n", "Sort Lines Ascending sorts the selection"},
        {"menuReverseLines:", "c\nb\na\n", "Reverse Lines reverses the selection"},
        {"menuUppercase:", "C\nB\nA\n", "Uppercase transforms the selection"},
        {"menuLowercase:", "c\nb\na\n", "Lowercase transforms the selection"},
    };
    for (const auto& row : rewrites) {
        // Selects the whole text again for each command, since its predecessor may have left a
        // different selection.
        selectAll();
        window.perform(row.selector);
        check(text() == QLatin1String(row.expected), QString::fromLatin1(row.name), text);
    }

    // Puts the caret on the first line, which the bookmark set knows as 1.
    view->setSelectedRange({0, 0});
    window.perform("menuToggleBookmark:");
    check(document->bookmarks().contains(1), QStringLiteral("Bookmark toggles the current line"));
    window.perform("menuNextBookmark:");
    window.perform("menuToggleBookmark:");
    check(!document->bookmarks().contains(1), QStringLiteral("Bookmark toggles back off"));

    window.perform("menuToggleSplitEditor:");
    // The layout may change only after the command has returned. The wait can end without success,
    // so the check tests the condition again.
    MemoryAuditRunner::pumpUntil([&editor] { return editor.panes().layout() == EditorPaneLayout::two; });
    check(editor.panes().layout() == EditorPaneLayout::two, QStringLiteral("Split editor opens a second pane"));
    window.perform("menuToggleSplitEditor:");
    MemoryAuditRunner::pumpUntil([&editor] { return editor.panes().layout() == EditorPaneLayout::single; });
    check(editor.panes().layout() == EditorPaneLayout::single, QStringLiteral("Split editor returns to one pane"));

    // Another encoding first, so that the check sees the command's effect.
    const std::vector<TextEncoding>& encodings = TextEncoding::all();
    const auto utf8 = std::find(encodings.begin(), encodings.end(), TextEncoding::utf8());
    document->encoding = encodings.back();
    QAction encodingItem;
    // The command gets the encoding as an index into TextEncoding::all(), carried in the item's
    // data.
    encodingItem.setData(qlonglong(utf8 == encodings.end() ? 0 : utf8 - encodings.begin()));
    window.perform("menuSetEncoding:", &encodingItem);
    check(document->encoding == TextEncoding::utf8(), QStringLiteral("Encoding menu applies UTF-8"));

    QAction lineEndingItem;
    lineEndingItem.setData(QStringLiteral("crlf"));
    window.perform("menuSetLineEnding:", &lineEndingItem);
    check(document->lineEnding == LineEnding::crlf, QStringLiteral("Line ending menu applies CRLF"));
    // Puts the document on LF for the steps that follow.
    lineEndingItem.setData(QStringLiteral("lf"));
    window.perform("menuSetLineEnding:", &lineEndingItem);

    const EditorStatusBar& statusBar = EditorFeatures::of<EditorStatusBar>(editor);
    const bool statusBarShown = statusBar.isShown();
    // Called directly and not through the command registry. The second call inverts the state
    // again, so the bar ends as it began.
    ViewSwitches::setStatusBar(editor, !statusBarShown);
    check(statusBar.isShown() != statusBarShown, QStringLiteral("Status bar toggles"));
    ViewSwitches::setStatusBar(editor, !statusBar.isShown());

    QWidget* strip = editor.tabBarController() ? editor.tabBarController()->view() : nullptr;
    // isHidden() tells whether the strip itself was hidden, even when its window is not on screen,
    // where isVisible() would be false in either case.
    const bool stripHidden = strip && strip->isHidden();
    window.perform("menuToggleTabBar:");
    check(strip && strip->isHidden() != stripHidden, QStringLiteral("Tab bar toggles"));
    // The second toggle restores the strip. Without a strip the check above has already failed and
    // there is nothing to restore.
    if (strip)
        window.perform("menuToggleTabBar:");
}
