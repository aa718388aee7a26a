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
#include <Korvex/Documents/Document.h>

#include <QPointer>

#include <optional>
#include <utility>

namespace {

// The editor's answers to its sidebar.
class EditorSidebarDelegate : public QObject, public SidebarDelegate {
public:
    EditorSidebarDelegate(EditorViewController& editor, QObject* parent)
        : QObject(parent)
        , m_editor(&editor)
    {
        // A file read in the background, or refused, is not shown when the
        // click returns: its line is gone to once it is, never in another file.
        if (EditorEvents* events = editor.events()) {
            connect(events, &EditorEvents::documentShown, this, [this](const std::shared_ptr<Document>& document) {
                const std::optional<PendingLine> pending = std::exchange(m_pendingLine, std::nullopt);
                if (pending && m_editor && document && document->fileURL == pending->url)
                    m_editor->goToLine(qsizetype(pending->line));
            });
        }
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
        m_pendingLine.reset();
        if (url) {
            m_editor->openDocumentInTab(*url);
            const std::shared_ptr<Document>& shown = m_editor->document();
            if (!shown || shown->fileURL != *url) {
                if (line)
                    m_pendingLine = PendingLine{*url, *line};
                return;
            }
        }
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
    struct PendingLine {
        QUrl url;
        qint64 line = 0;
    };

    QPointer<EditorViewController> m_editor;
    // The line of a clicked diagnostic whose file was not yet shown; dropped
    // by the next document shown, whichever it is.
    std::optional<PendingLine> m_pendingLine;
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

SidebarViewController* setupSidebar(EditorViewController& editor, SidebarHost& host)
{
    auto* sidebar = new SidebarViewController(host, &editor);
    sidebar->delegate = new EditorSidebarDelegate(editor, sidebar);
    QWidget* view = sidebar->view();
    view->setParent(editor.view());
    view->hide();
    auto* handle = new SidebarResizeHandle(editor.view());
    handle->hide();
    const QPointer<EditorViewController> weak(&editor);
    handle->onDrag = [weak](double delta) {
        if (weak)
            weak->setSidebarWidth(weak->sidebarPreferredWidth() + delta);
    };
    sidebar->setResizeHandle(handle);
    editor.setSidebarController(sidebar);
    editor.markSidebarVisible(false);
    if (auto* strip = dynamic_cast<TabBarController*>(editor.tabBarController())) {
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
