#include "AppTestSupport.h"

#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Editor/EditorHost.h>
#include <Korvex/Editor/EditorViewController.h>

#include <QPointer>

namespace {

WorkspaceDiagnostic diagnostic(const QUrl& url, qsizetype line, const QString& message)
{
    WorkspaceDiagnostic entry;
    entry.url = url;
    entry.diagnostic.message = message;
    entry.line = line;
    return entry;
}

// "file:line message" of every listed diagnostic, in list order.
QStringList listed(EditorHost& host)
{
    QStringList lines;
    const std::optional<QList<WorkspaceDiagnostic>> list = host.workspaceDiagnostics();
    EXPECT_TRUE(list.has_value()) << "the application always keeps a list";
    for (const WorkspaceDiagnostic& entry : list.value_or(QList<WorkspaceDiagnostic>()))
        lines.append(QStringLiteral("%1:%2 %3").arg(entry.url.fileName()).arg(entry.line).arg(entry.diagnostic.message));
    return lines;
}

using AppEditorHostTest = AppShellTest;

TEST_F(AppEditorHostTest, KeepsOneDiagnosticsListForEveryWindowByFileThenLine)
{
    EditorHost& host = delegate->editorHost();
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/work/a.c"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/work/b.c"));
    EXPECT_EQ(listed(host), QStringList());
    host.updateWorkspaceDiagnostics(b, {diagnostic(b, 3, QStringLiteral("late")), diagnostic(b, 1, QStringLiteral("early"))});
    host.updateWorkspaceDiagnostics(a, {diagnostic(a, 9, QStringLiteral("only"))});
    EXPECT_EQ(listed(host), (QStringList{"a.c:9 only", "b.c:1 early", "b.c:3 late"}));

    // A newer report replaces the file's entries; an empty one removes the file, as forgetting it does.
    host.updateWorkspaceDiagnostics(b, {diagnostic(b, 2, QStringLiteral("newer"))});
    EXPECT_EQ(listed(host), (QStringList{"a.c:9 only", "b.c:2 newer"}));
    host.updateWorkspaceDiagnostics(b, {});
    EXPECT_EQ(listed(host), QStringList{"a.c:9 only"});
    host.forgetDiagnostics(a);
    EXPECT_EQ(listed(host), QStringList());
}

TEST_F(AppEditorHostTest, AWindowsEditorReachesTheDelegateThatMadeIt)
{
    // Not the application's delegate: its windows are wired to it all the same.
    AppDelegate& shell = *delegate;
    ASSERT_NE(AppDelegate::shared(), &shell);
    shell.createNewDocumentWindow();
    shell.createNewDocumentWindow();
    QList<EditorViewController*> editors;
    for (DocumentWindow* window : std::as_const(shell.windowControllers())) {
        EXPECT_EQ(&window->editor().host(), &shell.editorHost());
        editors.append(&window->editor());
    }
    ASSERT_EQ(editors.size(), 2);
    EXPECT_EQ(editors[0]->host().openEditors(), editors);
    editors[0]->host().newDocumentWindow();
    EXPECT_EQ(shell.windowControllers().size(), 3);
}

TEST_F(AppEditorHostTest, AClosedWindowAwaitingItsDeletionGoesWithTheDelegate)
{
    // Its editor reaches the delegate's host until it is deleted.
    const QPointer<DocumentWindow> closed = delegate->createNewDocumentWindow();
    delegate->closeWindowController(closed);
    ASSERT_TRUE(closed) << "deleted later, after the current event";
    delegate.reset();
    EXPECT_FALSE(closed);
}

} // namespace
