#include "EditorSidebarSetup.h"

#include "SidebarDocumentFeed.h"
#include "SidebarResizeHandle.h"
#include "SidebarViewController.h"

#include <Korvex/Chrome/TabBarController.h>
#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorThemeColors.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Appearance/EditorTheme.h>

#include <QPointer>

namespace {

// The editor's answers to its sidebar.
class EditorSidebarDelegate : public QObject, public SidebarDelegate {
public:
    EditorSidebarDelegate(EditorViewController& editor, QObject* parent)
        : QObject(parent)
        , m_editor(&editor)
    {
    }

    void sidebarDidSelectFile(const QUrl& url) override
    {
        if (m_editor)
            m_editor->openDocumentInTab(url);
    }

    void sidebarDidSelectRange(Platform::TextRange range, std::optional<qint64> line, std::optional<QUrl> url) override
    {
        if (!m_editor)
            return;
        if (url)
            m_editor->openDocumentInTab(*url);
        if (line) {
            m_editor->goToLine(qsizetype(*line));
            return;
        }
        if (EditorTextView* view = m_editor->editorTextView()) {
            view->setSelectedRange(range);
            m_editor->ensureCaretVisible();
            view->setFocus(Qt::OtherFocusReason);
        }
    }

private:
    QPointer<EditorViewController> m_editor;
};

SidebarColors themeColors()
{
    const EditorThemeColors resolved = EditorThemeColors::resolve(EditorViewController::resolvedEditorTheme().colors);
    SidebarColors colors = SidebarColors::system();
    colors.background = resolved.sidebarBackground;
    colors.foreground = resolved.text;
    colors.secondary = resolved.text;
    colors.secondary.setAlphaF(0.6f);
    colors.tertiary = resolved.text;
    colors.tertiary.setAlphaF(0.3f);
    return colors;
}

} // namespace

SidebarViewController* setupSidebar(EditorViewController& editor)
{
    if (editor.isPaneMode)
        return nullptr;
    auto* sidebar = new SidebarViewController(&editor);
    sidebar->delegate = new EditorSidebarDelegate(editor, sidebar);
    QWidget* view = sidebar->view();
    view->setParent(editor.view());
    view->hide();
    auto* handle = new SidebarResizeHandle(editor.view());
    handle->hide();
    const QPointer<EditorViewController> weak(&editor);
    handle->onDrag = [weak](double delta) {
        if (weak)
            weak->setSidebarWidth(weak->sidebarPreferredWidth + delta);
    };
    sidebar->setResizeHandle(handle);
    editor.sidebarController = sidebar;
    editor.sidebarIsVisible = false;
    if (auto* strip = dynamic_cast<TabBarController*>(editor.tabBarController)) {
        strip->onSidebarPressed = [weak] {
            if (weak)
                weak->toggleSidebarAction();
        };
    }
    sidebar->applyTheme(themeColors());
    QObject::connect(editor.events(), &EditorEvents::themeChanged, sidebar, [sidebar] { sidebar->applyTheme(themeColors()); });
    new SidebarDocumentFeed(editor, *sidebar);
    return sidebar;
}
