// The minimap: a small picture of the whole shown document at the right of the
// editor area, a frame marking what the editor shows, and a click that scrolls there.
#include "EditorViewController.h"

#include "EditorRootView.h"
#include "EditorTextView.h"
#include "MinimapImageView.h"
#include "MinimapRenderer.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/HexColor.h>
#include <Korvex/Documents/Document.h>
#include <Platform/Foundation/Dispatch.h>

#include <QPalette>

#include <algorithm>

// Turns the shown text into a picture and keeps a frame on it in step with the editor's scroll
// offset. Requests pass through a delayed work item to refreshMinimap, which draws on the calling
// thread or on a background queue, depending on the text's length. Both ways of drawing and
// releaseMinimapImage raise m_minimapGeneration, so a drawing that ends late can tell that it is
// outdated. The cache fields let a long text skip drawing, and cachedDocumentHeight ties the
// frame's place to the offset that a click leads to.
void EditorViewController::setupMinimap()
{
    if (minimapView || !m_view)
        return;
    auto* minimap = new MinimapImageView(m_view);
    minimap->setVisible(isMinimapVisible);
    // The callback lives in the view and may outlast this controller, so it holds a QPointer,
    // which turns null when the controller is destroyed.
    minimap->onJump = [self = QPointer<EditorViewController>(this)](double ratio) {
        if (self)
            self->minimapJump(ratio);
    };
    minimapView = minimap;
}

void EditorViewController::minimapJump(double ratio)
{
    if (!m_textView)
        return;
    // The ratio covers the scrollable part, not the whole height: with a document of 3000 in a
    // view of 600, a ratio of 0.5 scrolls to 1200. A document shorter than the view stays at 0.
    setTextScrollOffset(ratio * std::max(cachedDocumentHeight - m_textView->height(), 0.0));
    layoutBareEditor(false);
    scheduleSyntaxHighlight();
}

void EditorViewController::scheduleMinimapRefresh()
{
    if (!isMinimapVisible || isPaneMode)
        return;
    // Another document's picture goes at once, not when the new one is drawn.
    if (minimapView)
        minimapView->dropImageUnlessOf(m_document ? std::optional(m_document->tabID) : std::nullopt);
    // Each call replaces the waiting one, so a burst of calls ends in one refresh, 0.4 seconds
    // after the last.
    if (minimapWorkItem)
        minimapWorkItem->cancel();
    minimapWorkItem = Platform::Dispatch::makeWorkItem([self = QPointer<EditorViewController>(this)] {
        if (self)
            self->refreshMinimap();
    });
    Platform::Dispatch::mainAsyncAfter(0.4, minimapWorkItem);
}

void EditorViewController::refreshMinimap()
{
    if (!isMinimapVisible || !minimapView || !m_textView)
        return;
    const EditorTheme& theme = resolvedEditorTheme();
    const std::optional<QColor> background =
        colorFromHex(theme.colors.value(QStringLiteral("background"), QStringLiteral("#ffffff")));
    minimapView->setBackgroundColor(background.value_or(QPalette().color(QPalette::Base)));
    const QString text = m_textView->string();
    const bool canDisplay = !text.isEmpty();
    // Laid out again only when the text turns from empty to filled or back, and before the view's
    // size is read below.
    if (canDisplay != minimapCanDisplay) {
        minimapCanDisplay = canDisplay;
        layoutBareEditor(false);
    }
    if (text.isEmpty()) {
        minimapView->setImage({});
        return;
    }
    const QSizeF size = minimapView->size();
    if (size.width() < 10 || size.height() < 10)
        return;
    const std::optional<QUuid> tab = m_document ? std::optional(m_document->tabID) : std::nullopt;
    // Above lineRendererLimit a picture is kept while tab, length and theme name stay the same,
    // and just the frame is moved. Shorter texts are drawn on each refresh.
    if (text.size() > MinimapRenderer::lineRendererLimit && tab == minimapCacheTab
        && text.size() == minimapCacheLength && theme.name == minimapCacheTheme) {
        updateMinimapScroll();
        return;
    }
    minimapCacheTab = tab;
    minimapCacheLength = text.size();
    minimapCacheTheme = theme.name;
    const MinimapRenderer::Palette palette = MinimapRenderer::Palette::fromTheme(theme.colors);
    // Short texts are drawn at once, well within a frame.
    constexpr qsizetype drawnAtOnce = 100000;
    if (text.size() <= drawnAtOnce) {
        // Raised here too, so that a background drawing started earlier cannot replace this newer
        // picture.
        ++m_minimapGeneration;
        if (std::optional<QImage> image = MinimapRenderer::render(text, palette, size))
            minimapView->setImage(std::move(*image), tab);
        updateMinimapScroll();
        return;
    }
    // A longer text is drawn off the interface thread; the picture is taken
    // only when nothing newer was asked for meanwhile.
    const quint64 request = ++m_minimapGeneration;
    // The task gets its own copies of text, palette and size, and follows self only back on the
    // main thread, where the editor may be touched.
    Platform::Dispatch::globalAsync([self = QPointer<EditorViewController>(this), text, palette, size, request, tab] {
        std::optional<QImage> image = MinimapRenderer::render(text, palette, size);
        Platform::Dispatch::mainAsync([self, image = std::move(image), request, tab]() mutable {
            if (!self || !self->minimapView || self->m_minimapGeneration != request || !image)
                return;
            // A picture of a document no longer shown is not put up.
            if (tab != (self->m_document ? std::optional(self->m_document->tabID) : std::nullopt))
                return;
            self->minimapView->setImage(std::move(*image), tab);
            self->updateMinimapScroll();
        });
    });
    updateMinimapScroll();
}

void EditorViewController::releaseMinimapImage()
{
    // Makes a drawing still under way fail its generation check, or it would bring back the
    // picture released here. The cache fields are cleared below for a like reason: a match would
    // leave a long text without a picture.
    ++m_minimapGeneration;
    if (minimapWorkItem)
        minimapWorkItem->cancel();
    minimapWorkItem.reset();
    if (minimapView)
        minimapView->setImage({});
    minimapCacheTab.reset();
    minimapCacheLength = 0;
    minimapCacheTheme.clear();
}

void EditorViewController::updateMinimapScroll()
{
    if (!minimapView || !m_textView)
        return;
    const double h = m_textView->height();
    // D is never less than h, so D - h cannot be negative; the divisor of at least 1 covers a text
    // that fits the view. With D 3000, h 600 and offset 1200, progress is 1200 / 2400 = 0.5 and
    // ratio 0.2.
    const double D = std::max(cachedDocumentHeight, h);
    double progress = textScrollOffset() / std::max(D - h, 1.0);
    double ratio = D >= 1 ? h / D : h;
    // The lower bound keeps the frame from shrinking to nothing on very long documents.
    ratio = std::clamp(ratio, 0.02, 1.0);
    progress = std::clamp(progress, 0.0, 1.0);
    minimapView->viewportProgress = progress;
    minimapView->viewportRatio = ratio;
    minimapView->viewportIndicator()->setVisible(ratio < 0.98);
    minimapView->layoutIndicator();
}
