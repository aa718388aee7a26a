/*
 * Builds one editor window around an EditorViewController and decides whether it may close. The
 * constructor puts the controller's root view in the centre, attaches tab bar, sidebar and toolbar
 * to the controller, and then gives it a new document. A close request passes through
 * closeEvent(), which takes its yes or no from the onShouldClose callback or, when none is set,
 * from windowShouldClose(). The destructor takes the view and the controller down in a fixed
 * order.
 */
#include "DocumentWindow.h"
#include "WindowStateKeeper.h"

#include "CommandRouter.h"

#include <Korvex/Appearance/Localization.h>

#include <Korvex/Chrome/EditorTabBarSetup.h>
#include <Korvex/Chrome/TabBarController.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentDefaults.h>
#include <Korvex/Editor/EditorCommandIds.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/WindowPin.h>
#include <Korvex/Sidebar/EditorSidebarSetup.h>
#include <Korvex/Toolbar/FlatToolbarSetup.h>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

DocumentWindow::DocumentWindow(EditorHost& editorHost, SidebarHost& sidebarHost, QWidget* parent)
    : QMainWindow(parent)
    , m_editor(EditorFeatureTable::makeEditor(editorHost))
{
    setWindowTitle(Localization::string(QStringLiteral("未命名")));
    // Closing only hides the window; the object stays until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    EditorRootView* content = m_editor->view();
    content->setObjectName(QStringLiteral("DocumentContentView"));
    setCentralWidget(content);
    if (TabBarController* strip = setupTabBar(*m_editor))
        strip->sendCommand = [](QAction* item) { CommandRouter::send(item); };
    setupSidebar(*m_editor, sidebarHost);
    FlatToolbarSetup::setupFlatToolbar(*m_editor, CommandRouter::toolbarHost());
    m_editor->setDocument(std::make_shared<Document>(DocumentDefaults::undoLimit()));
    installShortcuts();
    // The size has to be set before centreOnScreen(), which computes the position from it.
    resize(contentSize);
    setMinimumSize(minimumContentSize);
    centreOnScreen();
    WindowStateKeeper::install(*this);
}

void DocumentWindow::centreOnScreen()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // For a 900 by 640 window on an available area of 1920 by 1040 at the origin, the top left
    // corner lands at (510, 200).
    QRect frame(QPoint(), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

bool DocumentWindow::isPinned() const
{
    return WindowPin::isPinned(*this);
}

void DocumentWindow::setPinned(bool pinned)
{
    WindowPin::setWindowPinned(*m_editor->view(), pinned);
}

DocumentWindow::~DocumentWindow()
{
    // The root view is a child of this window and goes with it; the editor must
    // not outlive the views it points to, nor they it.
    delete takeCentralWidget();
    // Left to itself, this member would be destroyed before the QMainWindow base deletes its
    // children, and the view would outlive its controller.
    m_editor.reset();
}

void DocumentWindow::installShortcuts()
{
    // The main menu owns every other key; Ctrl++ is the second key of zoom in. It
    // sends the registered command like a menu item, so macros record it too.
    auto* zoomIn = new QAction(this);
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    zoomIn->setShortcutContext(Qt::WindowShortcut);
    CommandRouter::setCommand(zoomIn, QString::fromLatin1(EditorCommandIds::zoomInAction), nullptr);
    connect(zoomIn, &QAction::triggered, zoomIn, [zoomIn] { CommandRouter::send(zoomIn); });
    addAction(zoomIn);
}

void DocumentWindow::focusEditor()
{
    m_editor->focusEditorIfNeeded();
}

void DocumentWindow::setSubtitle(const QString& subtitle)
{
    // Setting the property alone does not rebuild the title, so updateWindowTitle() has to follow.
    setProperty(EditorViewController::windowSubtitleProperty, subtitle);
    m_editor->updateWindowTitle();
}

QString DocumentWindow::subtitle() const
{
    return property(EditorViewController::windowSubtitleProperty).toString();
}

bool DocumentWindow::windowShouldClose()
{
    // Emitted before the first isModified is read, so that changes its directly connected
    // listeners make are counted.
    Q_EMIT m_editor->events()->pendingInputWanted();
    for (const std::shared_ptr<Document>& document : m_editor->windowDocuments()) {
        if (document->isModified && !m_editor->confirmClose(*document))
            return false;
    }
    return true;
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    if (!(onShouldClose ? onShouldClose(this) : windowShouldClose())) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // Runs only for an accepted close; a refusal above returns before reaching it.
    if (event->isAccepted() && onClose)
        onClose(this);
}
