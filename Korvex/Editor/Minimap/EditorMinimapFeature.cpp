#include "EditorMinimapFeature.h"

#include <Korvex/Editor/EditorChrome.h>
#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorHighlightFeature.h>
#include <Korvex/Editor/EditorSettings.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include "MinimapImageView.h"
#include "MinimapRenderer.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/HexColor.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Highlighting/SyntaxHighlighter.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>

#include <QPalette>

#include <algorithm>

EditorMinimapFeature::EditorMinimapFeature(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
    , m_shown(EditorSettings::plainBool(QStringLiteral("ShowMinimap")))
{
    EditorEvents* events = editor.events();
    const auto schedule = [this] { scheduleRefresh(); };
    connect(events, &EditorEvents::textChanged, this, schedule);
    connect(events, &EditorEvents::textReplaced, this, schedule);
    connect(events, &EditorEvents::documentShown, this, [this](const std::shared_ptr<Document>& document) {
        // A blank document has nothing to draw: whatever was asked for goes.
        if (document && !document->fileURL && !document->isModified && document->textStorage()->isEmpty())
            release();
        else
            scheduleRefresh();
    });
    connect(events, &EditorEvents::documentReloaded, this, schedule);
    connect(events, &EditorEvents::themeChanged, this, schedule);
    // A long text keeps its picture and only moves the frame.
    connect(events, &EditorEvents::scrolled, this, schedule);
    connect(events, &EditorEvents::cachesReleased, this, &EditorMinimapFeature::release);
    connect(events, &EditorEvents::closing, this, &EditorMinimapFeature::release);
    connect(events, &EditorEvents::settingsChanged, this, [this] {
        if (const bool shown = EditorSettings::plainBool(QStringLiteral("ShowMinimap")); shown != m_shown)
            setShown(shown);
    });
    EditorChrome& chrome = editor.chrome();
    chrome.setSideColumn(this, {
        .width = width,
        .wanted = [this] { return m_shown && m_canDisplay; },
        .place = [this](const QRect& frame, bool shown) { layout(frame, shown); },
        .switched = [this](bool shown) { setShown(shown); },
        .isSwitchedOn = [this] { return m_shown; },
        .redraw = [this] { scheduleRefresh(); },
    });
    // The picture's view comes with the window's views.
    connect(&chrome, &EditorChrome::viewBuilt, this, &EditorMinimapFeature::createView);
}

void EditorMinimapFeature::createView(QWidget* parent)
{
    if (m_view || !parent)
        return;
    auto* minimap = new MinimapImageView(parent);
    minimap->setVisible(m_shown);
    minimap->onJump = [self = QPointer<EditorMinimapFeature>(this)](double ratio) {
        if (self)
            self->jump(ratio);
    };
    m_view = minimap;
}

EditorMinimapFeature::~EditorMinimapFeature()
{
    if (m_workItem)
        m_workItem->cancel();
    // Removed from its editor, it takes its picture out of the window.
    delete m_view.data();
}

MinimapImageView* EditorMinimapFeature::view() const
{
    return m_view;
}

std::optional<QUuid> EditorMinimapFeature::shownTab() const
{
    const std::shared_ptr<Document>& document = m_editor.document();
    return document ? std::optional(document->tabID) : std::nullopt;
}

bool EditorMinimapFeature::editorColoursText() const
{
    if (!EditorHighlightFeature::highlightingEnabled())
        return false;
    const QString language = m_editor.documentExtension();
    return !language.isEmpty()
           && (!SyntaxHighlighter::rules(language).empty()
               || TreeSitterHighlighter::supportedExtensions().contains(language.toLower()));
}

void EditorMinimapFeature::jump(double ratio)
{
    EditorTextView* textView = m_editor.editorTextView();
    if (!textView)
        return;
    m_editor.setTextScrollOffset(ratio * std::max(m_editor.documentHeight() - textView->height(), 0.0));
    m_editor.relayout();
    m_editor.scheduleSyntaxHighlight();
}

void EditorMinimapFeature::setShown(bool shown)
{
    m_shown = shown;
    // Placed first, so that the picture is drawn at the size it is shown at.
    m_editor.relayout();
    if (shown)
        refresh();
    else
        release();
}

void EditorMinimapFeature::scheduleRefresh()
{
    if (!m_shown)
        return;
    // Another document's picture goes at once, not when the new one is drawn.
    if (m_view)
        m_view->dropImageUnlessOf(shownTab());
    if (m_workItem)
        m_workItem->cancel();
    m_workItem = Platform::Dispatch::makeWorkItem([self = QPointer<EditorMinimapFeature>(this)] {
        if (self)
            self->refresh();
    });
    Platform::Dispatch::mainAsyncAfter(0.4, m_workItem);
}

void EditorMinimapFeature::refresh()
{
    EditorTextView* textView = m_editor.editorTextView();
    if (!m_shown || !m_view || !textView)
        return;
    const EditorTheme& theme = EditorViewController::resolvedEditorTheme();
    const std::optional<QColor> background =
        colorFromHex(theme.colors.value(QStringLiteral("background"), QStringLiteral("#ffffff")));
    m_view->setBackgroundColor(background.value_or(QPalette().color(QPalette::Base)));
    // The picture is drawn from a snapshot, never from the storage's kept
    // flat copy, which would double a long text's memory; only the byte
    // renderer flattens the text, and only on the worker.
    const Platform::TextStorage& storage = *textView->textStorage();
    const qsizetype length = storage.length();
    const bool canDisplay = length > 0;
    if (canDisplay != m_canDisplay) {
        m_canDisplay = canDisplay;
        m_editor.relayout();
    }
    if (!canDisplay) {
        m_view->setImage({});
        return;
    }
    const QSizeF size = m_view->size();
    const QSize drawnSize = m_drawnSize;
    m_drawnSize = m_view->size();
    if (size.width() < 10 || size.height() < 10)
        return;
    const std::optional<QUuid> tab = shownTab();
    const bool coloured = editorColoursText();
    if (length > MinimapRenderer::lineRendererLimit && tab == m_cacheTab && length == m_cacheLength
        && theme.name == m_cacheTheme && coloured == m_cacheColoured && drawnSize == m_drawnSize) {
        updateScroll();
        return;
    }
    m_cacheTab = tab;
    m_cacheLength = length;
    m_cacheTheme = theme.name;
    m_cacheColoured = coloured;
    const MinimapRenderer::Palette themePalette = MinimapRenderer::Palette::fromTheme(theme.colors);
    const MinimapRenderer::Palette palette = coloured ? themePalette : themePalette.uncoloured();
    // Short texts are drawn at once, well within a frame.
    constexpr qsizetype drawnAtOnce = 100000;
    if (length <= drawnAtOnce) {
        ++m_generation;
        if (std::optional<QImage> image = MinimapRenderer::render(storage.snapshot(), palette, size))
            m_view->setImage(std::move(*image), tab);
        updateScroll();
        return;
    }
    // A longer text is drawn off the interface thread; the picture is taken
    // only when nothing newer was asked for meanwhile.
    const quint64 request = ++m_generation;
    Platform::Dispatch::globalAsync([self = QPointer<EditorMinimapFeature>(this), snapshot = storage.snapshot(), palette,
                                     size, request, tab] {
        std::optional<QImage> image = MinimapRenderer::render(snapshot, palette, size);
        Platform::Dispatch::mainAsync([self, image = std::move(image), request, tab]() mutable {
            if (!self || !self->m_view || self->m_generation != request || !image)
                return;
            // A picture of a document no longer shown is not put up.
            if (tab != self->shownTab())
                return;
            self->m_view->setImage(std::move(*image), tab);
            self->updateScroll();
        });
    });
    updateScroll();
}

void EditorMinimapFeature::release()
{
    ++m_generation;
    if (m_workItem)
        m_workItem->cancel();
    m_workItem.reset();
    if (m_view)
        m_view->setImage({});
    m_cacheTab.reset();
    m_cacheLength = 0;
    m_cacheTheme.clear();
    m_cacheColoured = false;
}

void EditorMinimapFeature::layout(const QRect& frame, bool shown)
{
    if (!m_view)
        return;
    m_view->setGeometry(frame);
    m_view->setVisible(shown);
    if (!shown)
        return;
    updateScroll();
    // The picture is drawn for the size it is shown at: one drawn for another
    // size (the view's first, before the window was laid out) would be
    // stretched, its few rows into bands as tall as lines of text.
    if (m_view->size() != m_drawnSize)
        scheduleRefresh();
}

void EditorMinimapFeature::updateScroll()
{
    EditorTextView* textView = m_editor.editorTextView();
    if (!m_view || !textView)
        return;
    const double h = textView->height();
    const double D = std::max(m_editor.documentHeight(), h);
    double progress = m_editor.textScrollOffset() / std::max(D - h, 1.0);
    double ratio = D >= 1 ? h / D : h;
    ratio = std::clamp(ratio, 0.02, 1.0);
    progress = std::clamp(progress, 0.0, 1.0);
    m_view->viewportProgress = progress;
    m_view->viewportRatio = ratio;
    m_view->viewportIndicator()->setVisible(ratio < 0.98);
    m_view->layoutIndicator();
}
