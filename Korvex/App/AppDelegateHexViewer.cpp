// The application's road to the hex viewer: one window per file, brought forward
// when the same file is asked for again, and the alert that offers it for files
// the editor cannot open as text.
#include "AppDelegate.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Hex/HexView.h>
#include <Korvex/Hex/HexViewerRootView.h>
#include <Korvex/Hex/HexViewerWindowController.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/OpenPanel.h>

#include <QApplication>
#include <QLocale>

// Shows files as raw bytes, with the live controllers kept in m_hexViewerControllers. The menu
// command and the unsupported-file alert both end in openHexViewer, which looks for a controller
// with the same URL and creates one only when none matches. A controller joins the list after its
// creation has succeeded and leaves it through its onClose callback. Callbacks that may run later
// hold the delegate in a QPointer and do nothing once it is gone.
void AppDelegate::openHexViewer(const QUrl& url)
{
    SecurityScopedBookmarks::shared().activate(url);

    const auto bringForward = [](HexViewerWindowController* controller) {
        QWidget* window = controller->window();
        window->show();
        window->raise();
        window->activateWindow();
        controller->rootView()->hexView->setFocus(Qt::OtherFocusReason);
    };
    for (HexViewerWindowController* controller : std::as_const(m_hexViewerControllers)) {
        if (controller->fileURL() == url) {
            bringForward(controller);
            return;
        }
    }

    auto created = HexViewerWindowController::create(url);
    if (!created) {
        Platform::Alert alert;
        alert.messageText = Localization::string(QStringLiteral("無法以 Hex 開啟「%@」"))
                                .replace(QStringLiteral("%@"), url.fileName());
        alert.informativeText = created.error().description;
        alert.addButton(Localization::string(QStringLiteral("好")));
        alert.runModal();
        return;
    }
    // Ownership passes from the result to the delegate as QObject parent, so a controller that is
    // never closed is destroyed with the delegate.
    HexViewerWindowController* controller = created->release();
    controller->setParent(this);
    controller->onClose = [self = QPointer<AppDelegate>(this), weakController = QPointer(controller)] {
        if (!self || !weakController)
            return;
        self->m_hexViewerControllers.removeAll(weakController.data());
        // Deleted later, not at once: this callback is stored in the controller, and an immediate
        // delete would destroy it while it still runs.
        weakController->deleteLater();
    };
    m_hexViewerControllers.append(controller);
    bringForward(controller);
}

void AppDelegate::openHexFromMenu()
{
    // Shared because the sheet's callback keeps a copy: the panel must outlive this method when
    // the answer comes after it has returned.
    auto panel = std::make_shared<Platform::OpenPanel>();
    panel->canChooseFiles = true;
    panel->canChooseDirectories = false;
    panel->allowsMultipleSelection = false;
    QWidget* keyWindow = QApplication::activeWindow();
    // With no active window there is nothing to attach a sheet to, so the panel runs modally and
    // its answer is handled right here.
    if (!keyWindow) {
        if (panel->runModal() == Platform::ModalResponse::ok && !panel->url().isEmpty())
            openHexViewer(panel->url());
        return;
    }
    panel->beginSheet(keyWindow, [self = QPointer<AppDelegate>(this), panel](Platform::ModalResponse response,
                                                                           const QList<QUrl>& urls) {
        if (self && response == Platform::ModalResponse::ok && !urls.isEmpty())
            self->openHexViewer(urls.first());
    });
}

void AppDelegate::showUnsupportedFileAlert(const QUrl& url)
{
    Platform::Alert alert;
    alert.messageText = Localization::string(QStringLiteral("無法開啟「%@」")).replace(QStringLiteral("%@"), url.fileName());
    alert.informativeText = Localization::string(QStringLiteral(
        "這個檔案不是純文字檔（例如圖片、PDF、Word 或二進位檔）。Korvex 只能編輯文字檔，但你仍可以用唯讀 Hex 模式檢視原始位元組。"));
    alert.addButton(Localization::string(QStringLiteral("以 Hex 開啟")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    if (alert.runModal() == Platform::Alert::firstButtonReturn)
        openHexViewer(url);
}
