// Self-tests of the window sidebar: its outline and diagnostics modes, dimmed
// files and the question before one is handed to another application, the empty
// state, and how windows get their workspace folder at start-up.
#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"
#include "SavedDefaults.h"
#include "ScopedOverride.h"
#include "ScratchFolder.h"
#include "SelfTestHosts.h"
#include "SelfTestRunner.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Documents/SessionStore.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Sidebar/SidebarViewController.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/OpenPanel.h>

#include <QDir>
#include <QFile>
#include <QPushButton>

namespace {

const QString recentWorkspaceKey = QStringLiteral("RecentWorkspace");

QString L(const char* source) { return Localization::string(QString::fromUtf8(source)); }

bool sameFile(const std::optional<QUrl>& a, const QUrl& b)
{
    return a && QDir::cleanPath(a->toLocalFile()) == QDir::cleanPath(b.toLocalFile());
}

QString frameText(const QRect& frame)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

// Clicks the first row of that name through the sidebar's link routing.
bool clickRow(SidebarViewController& sidebar, const QString& name)
{
    for (size_t i = 0; i < sidebar.rows.size(); ++i) {
        if (sidebar.rows[i].item->name == name) {
            sidebar.routeLink(QStringLiteral("korvex://row/%1").arg(i));
            return true;
        }
    }
    return false;
}

QString sidebarText(EditorViewController& editor)
{
    SidebarViewController* sidebar = SidebarViewController::of(editor);
    if (!sidebar)
        return {};
    sidebar->rebuildRows();
    return sidebar->textForTesting();
}

} // namespace

void SelfTestRunner::testSidebarPanels()
{
    SidebarViewController sidebar(SelfTestHosts::sidebar());
    sidebar.setOutline({LSPDocumentSymbol{QStringLiteral("Greeter"), std::nullopt, 5, {0, 7}, {0, 7}, {}}});
    sidebar.contentMode = SidebarViewController::ContentMode::outline;
    sidebar.rebuildRows();
    sidebar.rebuildRows();
    QString text = sidebar.textForTesting();
    check(text.contains(QStringLiteral("Greeter")) && text.contains(L("大綱")), QStringLiteral("Sidebar renders document outline"));

    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/SidebarTest.swift"));
    sidebar.setDiagnostics({{file, LSPDiagnostic{{0, 2}, 1, QStringLiteral("Cannot find value")}, 3, 2}});
    sidebar.contentMode = SidebarViewController::ContentMode::diagnostics;
    sidebar.rebuildRows();
    sidebar.rebuildRows();
    text = sidebar.textForTesting();
    check(text.contains(QStringLiteral("Cannot find value")) && text.contains(QStringLiteral("SidebarTest.swift:3:2")),
          QStringLiteral("Sidebar renders diagnostics"));
}

void SelfTestRunner::testSidebarUnsupportedFiles()
{
    ScratchFolder scratch(QStringLiteral("unsupported"));
    if (!scratch.isValid()) {
        RunnerOutput::line(QStringLiteral("FAIL Unsupported-file sidebar fixtures: ") + scratch.path());
        ++failures;
        return;
    }
    const std::pair<const char*, QByteArray> fixtures[] = {
        {"notes.txt", "hello\n"},
        {"photo.png", QByteArray::fromHex("89504E47")},
        {"report.docx", QByteArray::fromHex("504B0304")},
        {"sheet.xlsx", QByteArray::fromHex("504B0304")},
        {"data.weird", "maybe text\n"},
    };
    for (const auto& [name, bytes] : fixtures) {
        QFile out(scratch.filePath(QString::fromLatin1(name)));
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    }
    SavedDefaults saved({recentWorkspaceKey});
    SidebarViewController sidebar(SelfTestHosts::sidebar());
    sidebar.view()->setGeometry(0, 0, 260, 620);
    sidebar.openFolder(QUrl::fromLocalFile(scratch.path()));

    const QStringList dimmed = sidebar.dimmedFileNamesForTesting();
    check(dimmed == QStringList{"photo.png", "report.docx", "sheet.xlsx"}, QStringLiteral("Only obvious binary/Office files are dimmed"),
          [&] { return QStringLiteral("[\"%1\"]").arg(dimmed.join(QStringLiteral("\", \""))); });
    check(!dimmed.contains(QStringLiteral("notes.txt")), QStringLiteral("Plain text files stay bright"));
    check(!dimmed.contains(QStringLiteral("data.weird")), QStringLiteral("Unknown extensions stay available"));
    check(sidebar.rowHasLinkForTesting(QStringLiteral("notes.txt")), QStringLiteral("Supported files remain clickable"));
    check(sidebar.rowHasLinkForTesting(QStringLiteral("photo.png")), QStringLiteral("Dimmed image files stay clickable for confirmation"));
    check(sidebar.rowHasLinkForTesting(QStringLiteral("report.docx")), QStringLiteral("Dimmed Office files stay clickable for confirmation"));

    std::optional<QUrl> asked;
    std::optional<QUrl> opened;
    sidebar.externalFileConfirmationForTesting = [&](const QUrl& url) { asked = url; return false; };
    sidebar.externalFileOpenerForTesting = [&](const QUrl& url) { opened = url; return true; };
    if (clickRow(sidebar, QStringLiteral("photo.png"))) {
        check(asked && asked->fileName() == QLatin1String("photo.png"), QStringLiteral("Clicking an unsupported file asks before opening"),
              [&] { return asked ? asked->toLocalFile() : QStringLiteral("nil"); });
        check(!opened, QStringLiteral("Cancelling the external-open prompt launches nothing"));
    } else {
        RunnerOutput::line(QStringLiteral("FAIL Image row index is available"));
        ++failures;
    }
    sidebar.externalFileConfirmationForTesting = [&](const QUrl& url) { asked = url; return true; };
    if (clickRow(sidebar, QStringLiteral("report.docx"))) {
        check(opened && opened->fileName() == QLatin1String("report.docx"),
              QStringLiteral("Confirming the prompt hands the file to the system opener"),
              [&] { return opened ? opened->toLocalFile() : QStringLiteral("nil"); });
    } else {
        RunnerOutput::line(QStringLiteral("FAIL Office row index is available"));
        ++failures;
    }
    sidebar.externalFileConfirmationForTesting = {};
    sidebar.externalFileOpenerForTesting = {};
}

void SelfTestRunner::testSidebarEmptyState()
{
    SavedDefaults saved({recentWorkspaceKey});
    Platform::UserDefaults::standard().removeObject(recentWorkspaceKey);
    SidebarViewController sidebar(SelfTestHosts::sidebar());
    sidebar.view()->setGeometry(0, 0, 260, 620);
    sidebar.rebuildRows();
    const QString text = sidebar.textForTesting();
    check(text.contains(L("檔案總管")), QStringLiteral("Sidebar uses a single Explorer title"), [&] { return text; });
    check(!text.contains(QStringLiteral("EXPLORER   \u203A")), QStringLiteral("Sidebar does not put the root folder in a breadcrumb title"));
    check(text.contains(L("尚未開啟資料夾")), QStringLiteral("Sidebar empty state prompts for a folder"), [&] { return text; });
    check(text.contains(L("開啟資料夾以瀏覽檔案，或直接開啟單一檔案。")), QStringLiteral("Sidebar empty state explains how to open a folder"));

    // A button is wired when its click runs the panel it stands for.
    const auto panelOfClick = [](QPushButton& button) {
        QString shown;
        Platform::OpenPanel::answerHookForTesting = [&](const Platform::OpenPanel& panel) -> std::optional<QList<QUrl>> {
            shown = panel.canChooseDirectories ? QStringLiteral("folder") : QStringLiteral("file");
            return std::nullopt;
        };
        button.click();
        MemoryAuditRunner::pumpUntil([&shown] { return !shown.isEmpty(); });
        Platform::OpenPanel::answerHookForTesting = {};
        return shown;
    };
    const struct {
        QPointer<QPushButton> button;
        const char* name;
        const char* tip;
        const char* panel;
    } buttons[] = {
        {sidebar.emptyOpenButton, "Open Folder", "開啟資料夾…", "folder"},
        {sidebar.emptyOpenFileButton, "Open File", "開啟檔案…", "file"},
    };
    for (const auto& b : buttons) {
        const QString name = QString::fromLatin1(b.name);
        if (!b.button) {
            RunnerOutput::line(QStringLiteral("FAIL Sidebar empty state creates an %1 button").arg(name));
            ++failures;
            continue;
        }
        const QRect frame = b.button->geometry();
        check(frame.width() > 0 && frame.height() > 0, name + QStringLiteral(" empty-state button has a hit area"),
              [&] { return frameText(frame); });
        check(panelOfClick(*b.button) == QLatin1String(b.panel), name + QStringLiteral(" empty-state button is wired"));
        check(b.button->toolTip() == L(b.tip), name + QStringLiteral(" empty-state button has the right tooltip"));
    }

    Platform::OpenPanel panel;
    sidebar.makeFilePanel(panel);
    check(panel.canChooseFiles && !panel.canChooseDirectories && !panel.allowsMultipleSelection,
          QStringLiteral("Open File panel chooses one file, not folders"), [&] {
              const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
              return QStringLiteral("files=%1 dirs=%2 multiple=%3")
                  .arg(b(panel.canChooseFiles), b(panel.canChooseDirectories), b(panel.allowsMultipleSelection));
          });
    check(panel.nameFilters.size() > 1 && panel.nameFilters.last().endsWith(QStringLiteral("(*)")),
          QStringLiteral("Open File panel allows ambiguous text extensions"));
    check(panel.prompt == L("開啟"), QStringLiteral("Open File panel uses the open prompt"));
    check(panel.message == L("選擇要開啟的檔案"), QStringLiteral("Open File panel explains what to choose"));
}

void SelfTestRunner::testStartupWorkspaceFlow()
{
    ScratchFolder scratch(QStringLiteral("workspace"));
    const QUrl a = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Workspace-A")));
    const QUrl b = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Workspace-B")));
    const QUrl c = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Workspace-C")));
    for (const QUrl& folder : {a, b, c}) {
        if (!scratch.isValid() || !QDir().mkpath(folder.toLocalFile())) {
            RunnerOutput::line(QStringLiteral("FAIL Workspace test folders: ") + folder.toLocalFile());
            ++failures;
            return;
        }
    }
    const QUrl external = QUrl::fromLocalFile(QDir(c.toLocalFile()).filePath(QStringLiteral("external.txt")));
    if (QFile out(external.toLocalFile()); out.open(QIODevice::WriteOnly))
        out.write("external\n");

    // Closing the test's windows saves a session and removes sidecars: into scratch stores only.
    ScopedOverride sidecars(SessionFileStore::overrideDirectory,
                            std::optional<QUrl>(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Stores/Session")))));
    ScopedOverride recovery(RecoveryStore::overrideDirectory,
                            std::optional<QUrl>(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Stores/Autosave")))));
    ScopedOverride session(SessionStore::overrideFileURL,
                           std::optional<QUrl>(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Stores/session.json")))));
    SavedDefaults saved({recentWorkspaceKey});
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    const QString emptyTitle = L("尚未開啟資料夾");

    {
        AppDelegate first;
        // A is remembered before the window exists, so a load at creation would show.
        defaults.setUrl(recentWorkspaceKey, a);
        DocumentWindow* w1 = first.createNewDocumentWindow();
        if (!w1) {
            RunnerOutput::line(QStringLiteral("FAIL Workspace prompt window editor exists"));
            ++failures;
            return;
        }
        EditorViewController& e1 = w1->editor();
        check(sidebarText(e1).contains(emptyTitle), QStringLiteral("A new window does not auto-load the remembered workspace"));

        first.setStartupWorkspacePromptHandlerForTesting([](const QUrl&) { return std::optional<QUrl>(); });
        first.promptForStartupWorkspace(a);
        check(sidebarText(e1).contains(emptyTitle), QStringLiteral("Choosing not to use the last folder leaves the empty state"));

        first.setStartupWorkspacePromptHandlerForTesting([](const QUrl& offered) { return std::optional<QUrl>(offered); });
        first.promptForStartupWorkspace(a);
        check(sidebarText(e1).contains(QStringLiteral("Workspace-A")), QStringLiteral("Choosing the last folder applies it"),
              [&] { return sidebarText(e1); });

        first.setStartupWorkspacePromptHandlerForTesting([b](const QUrl&) { return std::optional<QUrl>(b); });
        first.promptForStartupWorkspace(a);
        check(sidebarText(e1).contains(QStringLiteral("Workspace-B")), QStringLiteral("Choosing another folder applies it immediately"),
              [&] { return sidebarText(e1); });
        check(sameFile(defaults.url(recentWorkspaceKey), b), QStringLiteral("The chosen folder becomes the remembered workspace"));

        DocumentWindow* w2 = first.createNewDocumentWindow();
        if (w2) {
            check(sidebarText(w2->editor()).contains(QStringLiteral("Workspace-B")),
                  QStringLiteral("Later windows inherit the chosen workspace"));
        } else {
            RunnerOutput::line(QStringLiteral("FAIL Second workspace window editor exists"));
            ++failures;
        }
        for (DocumentWindow* window : {w1, w2}) {
            if (window)
                window->close();
        }
        first.setStartupWorkspacePromptHandlerForTesting({});
    }

    AppDelegate second;
    DocumentWindow* w3 = second.createNewDocumentWindow();
    if (!w3) {
        RunnerOutput::line(QStringLiteral("FAIL External workspace window editor exists"));
        ++failures;
        return;
    }
    EditorViewController& e3 = w3->editor();
    defaults.setUrl(recentWorkspaceKey, a);
    second.openExternalURLs({b}, false);
    MemoryAuditRunner::pumpUntil([&] { return sidebarText(e3).contains(QStringLiteral("Workspace-B")); });
    check(second.windowControllers().size() == 1, QStringLiteral("An external folder open reuses the initial blank window"),
          [&] { return QStringLiteral("count=%1").arg(second.windowControllers().size()); });
    check(sidebarText(e3).contains(QStringLiteral("Workspace-B")),
          QStringLiteral("An external folder open uses that folder, not the remembered one"), [&] { return sidebarText(e3); });
    check(sameFile(defaults.url(recentWorkspaceKey), b), QStringLiteral("An external folder open updates the remembered workspace"), [&] {
        const std::optional<QUrl> stored = defaults.url(recentWorkspaceKey);
        return stored ? stored->toLocalFile() : QStringLiteral("nil");
    });

    second.openExternalURLs({external}, false);
    MemoryAuditRunner::pumpUntil([&] {
        return e3.document() && sameFile(e3.document()->fileURL, external) && sidebarText(e3).contains(QStringLiteral("Workspace-C"));
    });
    const std::shared_ptr<Document>& shown = e3.document();
    check(shown && sameFile(shown->fileURL, external), QStringLiteral("An external file open opens the file"), [&] {
        return shown && shown->fileURL ? shown->fileURL->toLocalFile() : QStringLiteral("nil");
    });
    check(sidebarText(e3).contains(QStringLiteral("Workspace-C")), QStringLiteral("An external file open uses its parent folder"),
          [&] { return sidebarText(e3); });
    w3->close();
    MemoryAuditRunner::pump(0.05);
}
