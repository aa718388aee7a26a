// The compare bridge of the application delegate: one compare host and one
// compare window for the whole run, the menu's compare requests, the
// "--compare" switch and the quit check.

#include "AppDelegate.h"

#include "CompareCommands.h"
#include "DocumentWindow.h"
#include "MainMenu.h"

#include <CompareUI/CompareHost.h>
#include <CompareUI/CompareViewController.h>
#include <CompareUI/CompareWindowController.h>
#include <Korvex/CompareHost/EditorCompareErrorPresenter.h>
#include <Korvex/CompareHost/EditorCompareFileService.h>
#include <Korvex/CompareHost/EditorCompareLocalization.h>
#include <Korvex/CompareHost/EditorCompareSyntaxProvider.h>
#include <Korvex/CompareHost/EditorCompareThemeProvider.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/Language/OpenDocumentEdits.h>
#include <Korvex/Appearance/Localization.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/UI/Alert.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>

CompareHost& AppDelegate::ensureCompareHost()
{
    if (!m_compareHost) {
        QPointer<AppDelegate> self = this;
        // The window editor whose tabs hold `document`, none when no window does.
        auto ownerOf = [self](const std::shared_ptr<Document>& document) -> EditorViewController* {
            if (!self)
                return nullptr;
            for (DocumentWindow* window : self->m_windowControllers) {
                if (window->editor().windowDocuments().contains(document))
                    return &window->editor();
            }
            return nullptr;
        };
        EditorCompareFileService::OpenDocuments open;
        open.list = [self] {
            QList<std::shared_ptr<Document>> documents;
            if (self) {
                for (DocumentWindow* window : self->m_windowControllers)
                    documents += window->editor().windowDocuments();
            }
            return documents;
        };
        // A compare save of a file open in a tab is an edit of that tab, made as
        // any other edit from outside the view is, so that undo there takes it back.
        open.edit = [ownerOf](const std::shared_ptr<Document>& document, const Platform::UndoableEdit::Edit& edit) {
            EditorViewController* owner = ownerOf(document);
            return owner && OpenDocumentEdits::apply({document, owner}, {edit});
        };
        open.saved = [ownerOf](const std::shared_ptr<Document>& document) {
            RecoveryStore::remove(document->tabID);
            if (EditorViewController* owner = ownerOf(document)) {
                owner->syncTabForPane(*document);
                owner->updateWindowTitle();
                owner->updateStatusBar();
                Q_EMIT owner->events()->documentSaved(document);
            }
        };
        m_compareHost = std::make_shared<CompareHost>(
            std::make_shared<EditorCompareThemeProvider>(), std::make_shared<EditorCompareLocalization>(),
            std::make_shared<EditorCompareSyntaxProvider>(),
            std::make_shared<EditorCompareFileService>(std::move(open)),
            std::make_shared<EditorCompareErrorPresenter>(), CompareCommands::makeCommandSender());
    }
    return *m_compareHost;
}

CompareWindowController& AppDelegate::ensureCompareWindow()
{
    if (!m_compareWindowController) {
        ensureCompareHost();
        auto* controller = new CompareWindowController(m_compareHost, this);
        QPointer<AppDelegate> self = this;
        controller->onRequestNewComparison = [self] {
            if (self)
                self->presentComparePicker(std::nullopt);
        };
        // The application's menu shows in the compare window too; its file and find
        // items act on the comparison while that window is the key window.
        if (auto* window = qobject_cast<QMainWindow*>(controller->window()))
            MainMenu::attach(window);
        m_compareWindowController = controller;
    }
    return *m_compareWindowController;
}

void AppDelegate::openCompare(const QUrl& left, const QUrl& right)
{
    ensureCompareWindow().compare(left, right);
}

void AppDelegate::openCompareSingle(const QUrl& url)
{
    ensureCompareWindow().compareSingle(url, DiffSide::left);
}

void AppDelegate::presentComparePicker(const std::optional<QUrl>& first)
{
    CompareHost& host = ensureCompareHost();
    QPointer<QWidget> keyWindow = QApplication::activeWindow();
    if (first) {
        openCompareSingle(*first);
        return;
    }
    QPointer<AppDelegate> self = this;
    host.files().chooseCompareFile(keyWindow, std::nullopt, [self, keyWindow](Platform::Result<QUrl> chosen) {
        if (!self)
            return;
        if (chosen) {
            self->openCompareSingle(*chosen);
            return;
        }
        if (CompareFileService::isUserCancelled(chosen.error()))
            return;
        if (self->m_compareHost)
            self->m_compareHost->errors().presentCompareError(chosen.error(), keyWindow);
    });
}

namespace {

// The file of the document the active editor shows. Only its presence counts:
// a modified document that has a file is compared as it is on disk.
std::optional<QUrl> currentTabFile(const AppDelegate& delegate)
{
    const EditorViewController* editor = delegate.activeEditorViewController();
    if (!editor || !editor->document())
        return std::nullopt;
    return editor->document()->fileURL;
}

} // namespace

void AppDelegate::compareWithCurrentTab()
{
    if (const auto file = currentTabFile(*this))
        presentComparePicker(*file);
    else
        showCompareNeedsSavedFile();
}

void AppDelegate::compareFileWithCurrentFromSidebar(const QUrl& url)
{
    if (const auto file = currentTabFile(*this))
        openCompare(*file, url);
    else
        showCompareNeedsSavedFile();
}

void AppDelegate::showCompareNeedsSavedFile()
{
    Platform::Alert alert;
    alert.messageText = Localization::string(QStringLiteral("無法比對檔案"));
    alert.informativeText = Localization::string(QStringLiteral("目前分頁尚未儲存，無法比對。"));
    alert.addButton(Localization::string(QStringLiteral("好")));
    alert.runModal();
}

void AppDelegate::openCompareFromCommandLineIfRequested(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--compare"));
    if (at < 0 || at + 2 >= arguments.size())
        return;
    const QDir workingDirectory = QDir::current();
    const QUrl left = QUrl::fromLocalFile(workingDirectory.absoluteFilePath(arguments.at(at + 1)));
    const QUrl right = QUrl::fromLocalFile(workingDirectory.absoluteFilePath(arguments.at(at + 2)));
    // A request from outside, as files to open are: no question about the last
    // folder comes up over the comparison the user asked for.
    m_externalOpenReceived = true;
    m_startupWorkspacePromptPending = false;
    m_commandLineCompareKeepsFront = true;
    Platform::Dispatch::mainAsync([self = QPointer<AppDelegate>(this), left, right] {
        if (self)
            self->openCompare(left, right);
    });
}

bool AppDelegate::confirmCompareBeforeQuit()
{
    if (!m_compareWindowController)
        return true;
    CompareViewController* view = m_compareWindowController->compareViewController();
    if (!view->hasUnsavedChanges())
        return true;
    m_compareWindowController->present();
    return view->confirmDiscardChanges();
}
