#include "SidebarDocumentFeed.h"

#include "SidebarViewController.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/Language/LanguageDecorations.h>
#include <Korvex/Editor/EditorHost.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>

SidebarDocumentFeed::SidebarDocumentFeed(EditorViewController& editor, SidebarViewController& sidebar)
    : QObject(&sidebar)
    , m_editor(&editor)
    , m_sidebar(&sidebar)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(400);
    connect(&m_debounce, &QTimer::timeout, this, &SidebarDocumentFeed::refresh);
    m_diagnosticsDebounce.setSingleShot(true);
    m_diagnosticsDebounce.setInterval(400);
    connect(&m_diagnosticsDebounce, &QTimer::timeout, this, &SidebarDocumentFeed::refreshDiagnostics);
    EditorEvents* events = editor.events();
    connect(events, &EditorEvents::documentShown, this, [this] { m_debounce.start(0); });
    connect(events, &EditorEvents::documentSaved, this, [this] { m_debounce.start(0); });
    connect(events, &EditorEvents::documentReloaded, this, [this] { m_debounce.start(0); });
    connect(events, &EditorEvents::textChanged, this, [this] { m_diagnosticsDebounce.start(); });
    connect(&sidebar, &SidebarViewController::becameVisible, this, &SidebarDocumentFeed::refresh);
    // The language feature owns the outline (server symbols, Markdown headings,
    // tree-sitter) and knows when the server's diagnostics change.
    QPointer<SidebarViewController> target(&sidebar);
    EditorFeatures::of<EditorLanguageFeature>(editor).onOutline = [target](const QList<LSPDocumentSymbol>& symbols) {
        if (target)
            target->setOutline(symbols);
    };
    // The outline is shown in its own mode: the editor asks for it after a
    // pause in typing only then, and switching to it brings it up to date.
    EditorFeatures::of<EditorLanguageFeature>(editor).isOutlineShown = [this] {
        return m_editor && m_sidebar && m_editor->sidebarIsVisible()
               && m_sidebar->contentMode == SidebarViewController::ContentMode::outline;
    };
    connect(&sidebar, &SidebarViewController::modeShown, this, [this](SidebarViewController::ContentMode mode) {
        if (mode == SidebarViewController::ContentMode::outline)
            refresh();
    });
    EditorFeatures::of<EditorLanguageFeature>(editor).onDiagnosticsChanged = [this] {
        // While typing, a server publishes after every change: those wait for the pause.
        if (!m_diagnosticsDebounce.isActive())
            m_diagnosticsDebounce.start(0);
    };
}

void SidebarDocumentFeed::refresh()
{
    // A hidden sidebar is fed when it is shown: parsing for nobody costs typing time.
    if (!m_editor || !m_sidebar || !m_editor->sidebarIsVisible())
        return;
    EditorFeatures::of<EditorLanguageFeature>(*m_editor).requestOutlineUpdate();
    refreshDiagnostics();
}

void SidebarDocumentFeed::refreshDiagnostics()
{
    if (!m_editor || !m_sidebar || !m_editor->sidebarIsVisible())
        return;
    // Every reported file of every window, server and lint alike; without such a
    // list, this editor's own file.
    std::optional<QList<WorkspaceDiagnostic>> diagnostics = m_editor->host().workspaceDiagnostics();
    if (!diagnostics) {
        diagnostics.emplace();
        if (const auto& document = m_editor->document(); document && document->fileURL && m_editor->editorTextView())
            diagnostics = LanguageDecorations::located(*document->fileURL, EditorFeatures::of<EditorLanguageFeature>(*m_editor).allDiagnostics(),
                                                       *m_editor->editorTextView()->textStorage());
    }
    m_sidebar->setDiagnostics({diagnostics->begin(), diagnostics->end()});
}
