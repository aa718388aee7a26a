#include "SidebarDocumentFeed.h"

#include "SidebarViewController.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>
#include <Korvex/Markdown/MarkdownHeadingOutline.h>
#include <Korvex/Markdown/MarkdownLint.h>

namespace {

bool isMarkdown(const QString& extension)
{
    static const QStringList extensions{QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("mdown"),
                                        QStringLiteral("mkd")};
    return extensions.contains(extension);
}

// 1-based line and column (UTF-16 units) of an offset.
std::pair<qint64, qint64> lineAndColumn(const QString& text, qsizetype offset)
{
    const qsizetype clamped = std::clamp<qsizetype>(offset, 0, text.size());
    qint64 line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < clamped; ++i) {
        if (text[i] == QLatin1Char('\n')) {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, qint64(clamped - lineStart + 1)};
}

} // namespace

SidebarDocumentFeed::SidebarDocumentFeed(EditorViewController& editor, SidebarViewController& sidebar)
    : QObject(&sidebar)
    , m_editor(&editor)
    , m_sidebar(&sidebar)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(400);
    connect(&m_debounce, &QTimer::timeout, this, &SidebarDocumentFeed::refresh);
    EditorEvents* events = editor.events();
    connect(events, &EditorEvents::documentShown, this, [this] { m_debounce.start(0); });
    connect(events, &EditorEvents::documentSaved, this, [this] { m_debounce.start(0); });
    connect(events, &EditorEvents::documentReloaded, this, [this] { m_debounce.start(0); });
    connect(events, &EditorEvents::textChanged, this, [this] { m_debounce.start(); });
    connect(&sidebar, &SidebarViewController::becameVisible, this, &SidebarDocumentFeed::refresh);
}

void SidebarDocumentFeed::refresh()
{
    // A hidden sidebar is fed when it is shown: parsing for nobody costs typing time.
    if (!m_editor || !m_sidebar || !m_editor->sidebarIsVisible)
        return;
    const std::shared_ptr<Document>& document = m_editor->document();
    const QString text = document ? document->content() : QString();
    const QString extension = m_editor->documentExtension().toLower();
    QList<LSPDocumentSymbol> symbols;
    std::vector<SidebarViewController::WorkspaceDiagnostic> diagnostics;
    if (isMarkdown(extension)) {
        symbols = markdownHeadingSymbols(text);
        if (document && document->fileURL) {
            for (const LSPDiagnostic& diagnostic : MarkdownLint::diagnostics(text)) {
                const auto [line, column] = lineAndColumn(text, diagnostic.range.location);
                diagnostics.push_back({*document->fileURL, diagnostic, line, column});
            }
        }
    } else {
        for (const TreeSitterHighlighter::Symbol& symbol : TreeSitterHighlighter::shared().symbols(text, extension))
            symbols.append(LSPDocumentSymbol{symbol.name, symbol.kind, std::nullopt, symbol.range, symbol.range, {}});
    }
    m_sidebar->setOutline(symbols);
    m_sidebar->setDiagnostics(diagnostics);
}
