#include <tests/support/EventWait.h>
// The preview on a real X server, as a user sees it: the pixels of the pane
// show the page's text, not only the page's DOM holding it. Run under xvfb-run,
// an X server without a GPU, where the engine must draw in software.

#include <Korvex/MarkdownPreview/MarkdownKitLoader.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewController.h>
#include <Korvex/MarkdownPreview/WebEngineRendering.h>
#include <Korvex/Verification/UIAuditRunner.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

constexpr int waitLimitMs = eventWaitLimitMs; // a guard against hanging; nothing is timed

// Why this run cannot look at a pane's pixels, if it cannot. Otherwise chooses
// the rendering path as the program does right after making its application object.
std::optional<std::string> whyPixelsCannotBeSeen()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return "needs an X server (run through xvfb-run)";
    WebEngineRendering::chooseForThisProcess();
    if (!MarkdownKitLoader::api())
        return "the preview library did not bind";
    return std::nullopt;
}

// Renders a page of plain words and waits until the pane has it.
bool renderedAPage(MarkdownPreviewController& preview)
{
    auto done = std::make_shared<bool>(false);
    MarkdownRenderRequest request;
    request.markdown = QStringLiteral("# Pixels On Screen\n\nA paragraph of plain words that the pane draws.\n");
    preview.render(request, [done] { *done = true; });
    return QTest::qWaitFor([&] { return *done; }, waitLimitMs) && preview.paneView() != nullptr;
}

TEST(PreviewPixelsTest, SoftwareRasterizersAreKnownByName)
{
    EXPECT_TRUE(WebEngineRendering::isSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(WebEngineRendering::isSoftwareRenderer("Software Rasterizer"));
    EXPECT_TRUE(WebEngineRendering::isSoftwareRenderer("SwiftShader Device (Subzero)"));
    EXPECT_FALSE(WebEngineRendering::isSoftwareRenderer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
    EXPECT_FALSE(WebEngineRendering::isSoftwareRenderer(""));
}

TEST(PreviewPixelsTest, ThePaneShowsThePageText)
{
    if (const std::optional<std::string> why = whyPixelsCannotBeSeen())
        GTEST_SKIP() << *why;

    QWidget window;
    window.resize(700, 500);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* preview = new MarkdownPreviewController(&window);
    layout->addWidget(preview);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitLimitMs));

    ASSERT_TRUE(renderedAPage(*preview));

    // What a user sees: the page's glyphs among the pane's pixels.
    qsizetype ink = 0;
    const bool drawn = QTest::qWaitFor(
        [&] {
            const QImage pixels = preview->paneView()->grab().toImage();
            ink = UIAuditRunner::inkPixels(pixels);
            return UIAuditRunner::showsPage(pixels);
        },
        waitLimitMs);
    EXPECT_TRUE(drawn) << "ink pixels: " << ink;
    preview->invalidate();
}

// What the X server holds for the window: the pixels that reach the screen,
// not the widgets' own rendering of themselves.
QImage onScreen(QWidget* window, const QRect& area)
{
    return window->screen()->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
}

TEST(PreviewPixelsTest, ThePageReachesTheWindowWhenOpenedAndShownAgain)
{
    if (const std::optional<std::string> why = whyPixelsCannotBeSeen())
        GTEST_SKIP() << *why;

    // The editor's arrangement: text on one side, the preview on the other,
    // and the preview's host hidden and shown again as tabs switch.
    QWidget window;
    window.resize(900, 500);
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("text side")), 1);
    auto* host = new QWidget;
    layout->addWidget(host, 1);
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    auto* preview = new MarkdownPreviewController;
    hostLayout->addWidget(preview);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitLimitMs));

    ASSERT_TRUE(renderedAPage(*preview));

    const QRect area(preview->mapTo(&window, QPoint()), preview->size());
    const auto screenShowsPage = [&](bool page) {
        qsizetype ink = 0;
        const bool reached = QTest::qWaitFor(
            [&] {
                const QImage pixels = onScreen(&window, area);
                ink = UIAuditRunner::inkPixels(pixels);
                return UIAuditRunner::showsPage(pixels) == page;
            },
            waitLimitMs);
        return ::testing::AssertionResult(reached) << "ink pixels on screen: " << ink;
    };
    EXPECT_TRUE(screenShowsPage(true)) << "after opening";

    host->hide();
    ASSERT_TRUE(screenShowsPage(false)) << "while hidden";
    host->show();
    EXPECT_TRUE(screenShowsPage(true)) << "after being shown again";
    preview->invalidate();
}

} // namespace
