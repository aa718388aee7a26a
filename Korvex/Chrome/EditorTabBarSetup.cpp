/*
 * Connects a tab strip to an editor. setupTabBar creates the controller, puts its view inside the
 * editor's view and registers it, and only then asks for the initial tab and a layout. From then
 * on the delegate turns tab events into editor calls: a selected or added tab switches the
 * document, and a closing tab is first confirmed, then reported.
 */
#include "EditorTabBarSetup.h"

#include "TabBarController.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorPaneTree.h>

#include <QPointer>

namespace {

// The editor's answers to its tab strip.
class EditorTabBarDelegate : public QObject, public TabBarDelegate {
public:
    EditorTabBarDelegate(EditorViewController& editor, QObject* parent)
        : QObject(parent)
        , m_editor(&editor)
    {
    }

    void tabBarDidSelectTab(TabBarController&, const TabItem& tab) override
    {
        if (!m_editor)
            return;
        m_editor->switchToDocument(tab.document);
        m_editor->focusEditorIfNeeded();
    }

    void tabBarDidAddTab(TabBarController&, const TabItem& tab) override
    {
        if (m_editor)
            m_editor->switchToDocument(tab.document);
    }

    bool tabBarShouldCloseTab(TabBarController&, const TabItem& tab) override
    {
        if (!m_editor)
            return true;
        // Sent before the question, so directly connected receivers have acted by the time
        // confirmClose runs.
        Q_EMIT m_editor->events()->pendingInputWanted();
        return m_editor->confirmClose(*tab.document);
    }

    void tabBarDidCloseTab(TabBarController&, const TabItem& tab) override
    {
        if (m_editor)
            m_editor->tabDidClose(tab.document);
    }

    void tabBarDidTogglePinOf(TabBarController&, const TabItem&) override {}

private:
    // Reads null once the editor is destroyed; closing is then allowed without a question and the
    // other answers do nothing.
    QPointer<EditorViewController> m_editor;
};

} // namespace

TabBarController* setupTabBar(EditorViewController& editor)
{
    auto* controller = new TabBarController(&editor);
    controller->delegate = new EditorTabBarDelegate(editor, controller);
    QWidget* strip = controller->view();
    strip->setObjectName(QStringLiteral("TabStrip"));
    strip->setParent(editor.view());
    // setParent() hides a widget, so the strip has to be shown again.
    strip->show();
    editor.setTabBarController(controller);
    const QPointer<EditorViewController> weak(&editor);
    controller->currentPaneLayout = [weak] {
        if (!weak || weak->panes().layout() == EditorPaneLayout::single)
            return QStringLiteral("single");
        return weak->panes().layout() == EditorPaneLayout::two ? QStringLiteral("two") : QStringLiteral("four");
    };
    editor.ensureInitialTab();
    editor.relayout();
    editor.bringChromeToFront();
    return controller;
}
