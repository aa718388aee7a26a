// Self-test of the split-pane editor window: two and four panes with their own
// documents, frames that follow the window, editing and saving in a pane, the
// tab swap with the main editor, the session, the pane's file menu, releasing
// pane editors and handing the focus back when the panes collapse.
#include "FailureDetails.h"
#include "MemoryAuditRunner.h"
#include "OffscreenEditorWindow.h"
#include "RunnerOutput.h"
#include "SelfTestHosts.h"
#include "SelfTestRunner.h"

#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Chrome/TabBarController.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/UUIDText.h>
#include <Korvex/Editor/EditorPaneHost.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Editor/EditorWindowSession.h>
#include <Korvex/Editor/PaneHeaderView.h>

#include <Platform/Foundation/AtomicFile.h>

#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

// The containers of the first three panes that are not hidden.
QList<QWidget*> visiblePanes(const EditorViewController& editor)
{
    QList<QWidget*> panes;
    for (const std::shared_ptr<EditorPaneHost>& host : editor.panes().hosts()) {
        if (panes.size() == 3)
            break;
        if (host->container() && !host->container()->isHidden())
            panes.append(host->container());
    }
    return panes;
}

// The tab identifiers of the documents shown by the first three panes, in pane order.
QStringList paneDocumentIDs(const EditorViewController& editor)
{
    QStringList ids;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, editor.panes().hosts().size()); ++i) {
        if (const std::shared_ptr<Document>& document = editor.panes().hosts()[i]->document())
            ids.append(uuidText(document->tabID));
    }
    return ids;
}

QString quotedIDs(const std::optional<QStringList>& ids)
{
    QStringList items;
    for (const QString& id : ids.value_or(QStringList()))
        items.append(QLatin1Char('"') + id + QLatin1Char('"'));
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString describe(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nil");
    return QString::fromLatin1(widget->metaObject()->className())
        + (widget->objectName().isEmpty() ? QString() : QLatin1Char(' ') + widget->objectName());
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Whether the strip's split-layout button is wired: a click opens the layout menu.
bool splitButtonOpensMenu(StripIconButton& button)
{
    button.click();
    QMenu* menu = button.findChild<QMenu*>();
    const bool opened = menu && menu->isVisible() && !menu->actions().isEmpty();
    if (menu)
        menu->close();
    return opened;
}

} // namespace

void SelfTestRunner::testMultiPaneEditing()
{
    const std::shared_ptr<Document> main = OffscreenEditorWindow::untitled(QStringLiteral("Main"));
    OffscreenEditorWindow window(QStringLiteral("pane"), QSize(1000, 700), main);
    EditorViewController& editor = window.editor();
    TabBarController* strip = window.tabBar();
    QList<std::shared_ptr<Document>> paneDocuments;
    for (int i = 1; i <= 3; ++i) {
        paneDocuments.append(OffscreenEditorWindow::untitled(QStringLiteral("Pane %1").arg(i)));
        if (strip)
            strip->addTab(paneDocuments.last(), false, false);
    }
    window.resize(QSize(1000, 700), 0.2);
    editor.panes().setLayout(EditorPaneLayout::two);
    MemoryAuditRunner::pumpUntil([&editor] { return editor.panes().layout() == EditorPaneLayout::two; });

    check(editor.panes().layout() == EditorPaneLayout::two, QStringLiteral("Two panes show one secondary editor"));
    if (StripIconButton* button = strip ? strip->splitButton() : nullptr) {
        check(!button->isHidden() && !button->iconName().isEmpty() && splitButtonOpensMenu(*button),
              QStringLiteral("The tab strip exposes a split-layout icon"));
    }
    check(!editor.panes().hosts().isEmpty(), QStringLiteral("Pane host exists"));
    if (editor.panes().hosts().isEmpty()) {
        check(false, QStringLiteral("Right pane host available"));
        return;
    }
    std::shared_ptr<EditorPaneHost> right = editor.panes().hosts().first();
    check(right->document() && right->document() != main, QStringLiteral("Right pane chooses a different document"),
          [&] { return right->document() ? right->document()->displayName() : QStringLiteral("nil"); });
    QWidget* rightContainer = right->container();
    check(rightContainer && rightContainer->width() > 100 && !rightContainer->isHidden(),
          QStringLiteral("Right pane has a visible frame"),
          [&] { return rightContainer ? FailureDetails::frame(rightContainer->geometry()) : QStringLiteral("nil"); });

    EditorViewController& paneEditor = *right->editor();
    // The pane's document announces the new text; its editor follows it.
    const auto typeInPane = [&paneEditor](const QString& text) {
        if (EditorTextView* view = paneEditor.editorTextView())
            view->setString(text);
    };
    right->setDocument(paneDocuments[0]);
    typeInPane(QStringLiteral("pane edit"));
    MemoryAuditRunner::pumpUntil([&] { return paneDocuments[0]->content() == QLatin1String("pane edit") && paneDocuments[0]->isModified; });
    check(paneDocuments[0]->content() == QLatin1String("pane edit") && paneDocuments[0]->isModified,
          QStringLiteral("Editing a pane updates its document"), [&] { return paneDocuments[0]->content(); });
    check(main->content() != QLatin1String("pane edit"), QStringLiteral("Editing a pane does not touch the main document"));

    const QString paneFile = window.scratch().filePath(QStringLiteral("pane.txt"));
    (void)Platform::writeFileAtomically(paneFile, QByteArrayLiteral("before"));
    auto opened = Document::contentsOf(QUrl::fromLocalFile(paneFile));
    if (!opened) {
        check(false, QStringLiteral("Pane file document opens"), [&] { return opened.error().description; });
    } else {
        const std::shared_ptr<Document> fileDocument = *opened;
        if (strip)
            strip->addTab(fileDocument, false, false);
        right->setDocument(fileDocument);
        typeInPane(QStringLiteral("after"));
        paneEditor.saveDocument();
        MemoryAuditRunner::pumpUntil([&] { return readText(paneFile) == QLatin1String("after") && !fileDocument->isModified; });
        const QString written = readText(paneFile);
        check(written == QLatin1String("after"), QStringLiteral("Saving a pane writes its own document"), [&] { return written; });
        check(!fileDocument->isModified, QStringLiteral("Saving a pane clears its dirty state"));
    }

    editor.panes().setLayout(EditorPaneLayout::four);
    MemoryAuditRunner::pumpUntil([&editor] { return editor.panes().layout() == EditorPaneLayout::four && editor.panes().hosts().size() >= 3; });
    check(editor.panes().layout() == EditorPaneLayout::four && editor.panes().hosts().size() >= 3,
          QStringLiteral("Four-pane layout creates three secondary panes"));
    const QStringList shownIDs = paneDocumentIDs(editor);
    check(QSet<QString>(shownIDs.begin(), shownIDs.end()).size() == shownIDs.size(),
          QStringLiteral("Each pane shows a different document"));
    QList<QWidget*> panes = visiblePanes(editor);
    check(panes.size() == 3 && std::all_of(panes.begin(), panes.end(), [](const QWidget* pane) {
              return pane->width() > 100 && pane->height() > 100;
          }),
          QStringLiteral("All four panes have visible frames"));

    const double widthBefore = panes.isEmpty() ? 0 : panes.first()->width();
    window.resize(QSize(760, 620), 0.3);
    panes = visiblePanes(editor);
    QList<double> widths;
    for (const QWidget* pane : std::as_const(panes))
        widths.append(pane->width());
    check(std::all_of(widths.begin(), widths.end(), [widthBefore](double width) { return width < widthBefore; }),
          QStringLiteral("Pane frames follow window resizing"), [&] { return FailureDetails::decimalList(widths); });

    window.resize(QSize(1000, 700), 0.2);
    if (editor.panes().hosts().isEmpty() || !editor.panes().hosts().first()->document()) {
        check(false, QStringLiteral("Pane document exists for tab swap"));
        return;
    }
    const std::shared_ptr<Document> paneDocument = editor.panes().hosts().first()->document();
    const std::shared_ptr<Document> previousMain = editor.document();
    if (strip)
        strip->selectTab(*paneDocument);
    MemoryAuditRunner::pumpUntil([&] {
        return editor.document() == paneDocument
            && std::any_of(editor.panes().hosts().begin(), editor.panes().hosts().end(),
                           [&](const std::shared_ptr<EditorPaneHost>& host) { return host->document() == previousMain; });
    });
    check(editor.document() == paneDocument, QStringLiteral("Selecting a pane tab moves it to the main editor"));
    check(std::any_of(editor.panes().hosts().begin(), editor.panes().hosts().end(),
                      [&](const std::shared_ptr<EditorPaneHost>& host) { return host->document() == previousMain; }),
          QStringLiteral("The previous main document moves into the pane"));
    check(editor.panes().primaryHeader() && !editor.panes().primaryHeader()->isHidden(),
          QStringLiteral("The main pane shows its file header in split layouts"));

    const SessionState::WindowState state = editor.session().capture();
    check(state.paneLayout == 4, QStringLiteral("Session captures the four-pane layout"), [&] {
        return QStringLiteral("layout=") + (state.paneLayout ? QString::number(*state.paneLayout) : QStringLiteral("nil"));
    });
    check(state.paneDocumentIDs && state.paneDocumentIDs->size() == 3,
          QStringLiteral("Session captures the three pane documents"), [&] { return quotedIDs(state.paneDocumentIDs); });
    {
        // A window of its own, never shown: the restore needs the tab strip a window gives its editor.
        DocumentWindow second(SelfTestHosts::editor(), SelfTestHosts::sidebar());
        EditorViewController& restored = second.editor();
        restored.session().apply(state);
        MemoryAuditRunner::pumpUntil([&] {
            return restored.panes().layout() == EditorPaneLayout::four
                && paneDocumentIDs(restored) == state.paneDocumentIDs.value_or(QStringList());
        });
        check(restored.panes().layout() == EditorPaneLayout::four, QStringLiteral("Session restores the four-pane layout"),
              [&] { return QStringLiteral("layout=%1").arg(int(restored.panes().layout())); });
        const QStringList restoredIDs = paneDocumentIDs(restored);
        check(restoredIDs == state.paneDocumentIDs.value_or(QStringList()), QStringLiteral("Session restores each pane document"),
              [&] { return quotedIDs(restoredIDs) + QStringLiteral(" vs ") + quotedIDs(state.paneDocumentIDs); });
        restored.prepareForWindowClose();
    }

    if (strip)
        strip->addTab(OffscreenEditorWindow::untitled(QStringLiteral("Free")), false, false);
    if (const std::unique_ptr<QMenu> menu{editor.panes().makeDocumentMenu(right.get())}) {
        const QList<QAction*> items = menu->actions();
        check(std::any_of(items.begin(), items.end(), [](const QAction* item) { return item->text() == QLatin1String("Free"); }),
              QStringLiteral("Pane file menu lists documents not used by another pane"));
    } else {
        check(false, QStringLiteral("Pane file menu is available"));
    }
    right.reset();

    editor.panes().setLayout(EditorPaneLayout::two);
    MemoryAuditRunner::pumpUntil([&editor] { return editor.panes().hosts().size() == 1; });
    check(editor.panes().hosts().size() == 1, QStringLiteral("Reducing four panes to two releases the extra pane editors"),
          [&] { return QStringLiteral("hosts=%1").arg(editor.panes().hosts().size()); });
    editor.panes().setLayout(EditorPaneLayout::four);
    MemoryAuditRunner::pumpUntil([&editor] { return editor.panes().hosts().size() == 3; });
    check(editor.panes().hosts().size() == 3, QStringLiteral("Expanding two panes to four recreates the editors"),
          [&] { return QStringLiteral("hosts=%1").arg(editor.panes().hosts().size()); });

    // Only the document and the view are held: a host kept alive here would keep its view in the window.
    const std::shared_ptr<Document> paneShown = editor.panes().hosts().isEmpty() ? nullptr : editor.panes().hosts().first()->document();
    const QPointer<EditorTextView> paneView = paneShown ? editor.panes().hosts().first()->editor()->editorTextView() : nullptr;
    if (!paneView) {
        check(false, QStringLiteral("A populated pane is available before collapsing"));
    } else {
        // Here a pane's edits go to its document's one undo history, as the main editor's do.
        RunnerOutput::line(QStringLiteral("SKIP Pane editors keep a private undo manager "
                                          "(a pane edits through its document's undo history)"));
        check(paneView->undoManager() == &paneShown->undoManager(),
              QStringLiteral("Pane editors record edits in their document's undo history"));
        Platform::UndoManager& history = paneShown->undoManager();
        history.beginUndoGrouping();
        history.registerUndo([] {});
        history.endUndoGrouping();
        check(history.canUndo(), QStringLiteral("The pane document has undo history before collapsing"));
        paneView->setFocus();
        editor.panes().setLayout(EditorPaneLayout::single);
        MemoryAuditRunner::pumpUntil([&] { return window.window().focusWidget() == editor.editorTextView(); });
        check(history.canUndo(), QStringLiteral("Collapsing panes keeps the pane document's undo history"));
        QWidget* responder = window.window().focusWidget();
        check(responder == editor.editorTextView(), QStringLiteral("Collapsing a focused pane returns focus to the main editor"),
              [&] { return QStringLiteral("responder=") + describe(responder); });
    }

    editor.panes().setLayout(EditorPaneLayout::single);
    MemoryAuditRunner::pumpUntil([&editor] {
        return editor.panes().layout() == EditorPaneLayout::single && editor.panes().hosts().isEmpty() && !editor.panes().primaryHeader();
    });
    check(editor.panes().layout() == EditorPaneLayout::single, QStringLiteral("Single layout returns to one editor"));
    check(editor.panes().hosts().isEmpty(), QStringLiteral("Switching to single layout releases secondary pane editors"));
    check(!editor.panes().primaryHeader(), QStringLiteral("The main pane header is released in single layout"));
}
