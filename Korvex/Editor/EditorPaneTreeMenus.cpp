// The headers of the panes and the document menu behind each header's file button.
#include "EditorPaneTree.h"

#include "EditorViewController.h"

#include "EditorPaneHost.h"
#include "EditorRootView.h"
#include "EditorTabStrip.h"
#include "PaneHeaderView.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentFileTypes.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/OpenPanel.h>

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

namespace {

QString menuTitle(const Document& document)
{
    if (document.fileURL)
        return QFileInfo(document.fileURL->toLocalFile()).fileName();
    return Localization::string(document.untitledName.value_or(QStringLiteral("Untitled")));
}

} // namespace

PaneHeaderView* EditorPaneTree::ensurePrimaryHeader()
{
    if (m_primaryHeader)
        return m_primaryHeader;
    auto* header = new PaneHeaderView(m_owner.view());
    header->setShowsCloseButton(false);
    header->onFile = [this, self = QPointer<EditorViewController>(&m_owner)] {
        if (self)
            popUpDocumentMenu(nullptr);
    };
    m_primaryHeader = header;
    return header;
}

QMenu* EditorPaneTree::makeDocumentMenu(EditorPaneHost* host)
{
    auto* menu = new QMenu(m_owner.view());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::shared_ptr<Document> shown = host ? host->document() : m_owner.document();
    // The items hold the pane weakly: a pane closed while its menu is open is left alone.
    const std::weak_ptr<EditorPaneHost> weakHost = host ? host->weak_from_this() : std::weak_ptr<EditorPaneHost>();
    const bool forPrimary = !host;
    const auto choose = [this, self = QPointer<EditorViewController>(&m_owner), weakHost, forPrimary](
                            const std::shared_ptr<Document>& document) {
        const std::shared_ptr<EditorPaneHost> pane = weakHost.lock();
        if (self && (forPrimary || pane))
            menuItemSelected(pane.get(), document);
    };
    const QList<std::shared_ptr<Document>> available = availableDocuments(host);
    for (const std::shared_ptr<Document>& document : available) {
        QAction* item = menu->addAction(menuTitle(*document));
        item->setCheckable(true);
        item->setChecked(document == shown);
        QObject::connect(item, &QAction::triggered, menu, [choose, document] { choose(document); });
    }
    if (available.isEmpty())
        menu->addAction(Localization::string(QStringLiteral("沒有其他可選的檔案")))->setEnabled(false);
    menu->addSeparator();
    QAction* open = menu->addAction(Localization::string(QStringLiteral("開啟檔案…")));
    QObject::connect(open, &QAction::triggered, menu, [choose] { choose(nullptr); });
    return menu;
}

void EditorPaneTree::popUpDocumentMenu(EditorPaneHost* host)
{
    PaneHeaderView* header = host ? host->header() : m_primaryHeader.data();
    QMenu* menu = makeDocumentMenu(host);
    if (!menu || !header)
        return;
    const QToolButton* button = header->fileButton();
    menu->popup(button->mapToGlobal(QPoint(0, button->height() + 2)));
}

void EditorPaneTree::menuItemSelected(EditorPaneHost* host, const std::shared_ptr<Document>& document)
{
    if (!document) {
        openFileInPane(host);
        return;
    }
    if (host) {
        host->setDocument(document);
        m_owner.relayout();
    } else {
        m_owner.selectDocumentTab(document);
    }
}

void EditorPaneTree::openFileInPane(EditorPaneHost* host)
{
    Platform::OpenPanel panel;
    panel.nameFilters = DocumentFileTypes::openPanelNameFilters();
    panel.firstFilterIncludes = DocumentFileTypes::openPanelListsFileName;
    if (panel.runModal() != Platform::ModalResponse::ok || panel.url().isEmpty())
        return;
    const QUrl url = panel.url();
    const auto showInPane = [this, host](const std::shared_ptr<Document>& document) {
        if (host) {
            host->setDocument(document);
            m_owner.relayout();
        } else {
            m_owner.selectDocumentTab(document);
        }
    };
    for (const std::shared_ptr<Document>& tab : m_owner.windowDocuments()) {
        if (tab->fileURL != url)
            continue;
        const bool shownElsewhere = host && (tab == m_owner.document() || !availableDocuments(host).contains(tab));
        if (shownElsewhere) {
            QApplication::beep();
            return;
        }
        showInPane(tab);
        return;
    }
    SecurityScopedBookmarks::shared().activate(url);
    auto read = Document::contentsOf(url);
    if (!read) {
        Platform::Alert alert = Platform::Alert::forError(read.error());
        m_owner.ask(alert);
        return;
    }
    if (m_owner.tabBarController())
        m_owner.tabBarController()->addTab(*read, false, false);
    showInPane(*read);
}
