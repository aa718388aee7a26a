/*
 * Checks that a layout which has already painted draws, after a change, exactly the image an
 * unused layout over the same storage draws. The test paints the warm layout, runs the case's
 * change on the storage, the layout or the settings, and paints again. It then builds the fresh
 * layout from the changed storage, the updated Settings and the warm layout's overlays, and
 * compares the two images. A case that alters the font, the wrap width or the display text must
 * therefore store the new value in Settings as well as in the layout, or the two layouts would be
 * set up differently.
 */
#include <Platform/Text/LayoutManager.h>
#include <Platform/Text/TextPainter.h>
#include <Platform/Text/Storage/TextStorage.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

using Platform::LayoutManager;
using Platform::OverlayStyle;
using Platform::TextRange;
using Platform::TextStorage;

namespace {

// What a view sets on its layout; a fresh layout given the same paints what a
// warm one must paint after the change.
struct Settings {
    QFont font;
    qreal wrapWidth = 0;
    LayoutManager::DisplayTextProvider displayText;

    void applyTo(LayoutManager& layout) const
    {
        layout.setFont(font);
        layout.setWrapWidth(wrapWidth);
        layout.setDisplayTextProvider(displayText);
    }
};

OverlayStyle coloured(QColor colour)
{
    OverlayStyle style;
    style.foreground = colour;
    return style;
}

QImage paint(LayoutManager& layout)
{
    QImage image(420, 140, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves its pixels uninitialised, so without the fill two equal paintings could still
    // compare unequal.
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRectF shown(0, 0, image.width(), image.height());
    Platform::TextPainter::draw(layout, painter, QPointF(), shown, {Qt::black, Qt::cyan, {}});
    return image;
}

struct ChangeCase {
    const char* name;
    std::function<void(TextStorage&, LayoutManager&, Settings&)> change;
};

class PaintAfterChange : public testing::TestWithParam<ChangeCase> {};

} // namespace

// The painter keeps each laid-out line's glyph runs cut by colour: after any
// change the warm layout paints exactly what a layout that never painted does.
TEST_P(PaintAfterChange, PaintsWhatAFreshLayoutPaints)
{
    const ChangeCase& c = GetParam();
    auto storage = std::make_shared<TextStorage>(
        QStringLiteral("int main() {\n\treturn compute(1, \"two\");\n}\n// a comment here\nplain line\n"));
    LayoutManager warm(storage);
    // This passes the storage's edits on to the warm layout, so it has to be in place before the
    // case's change runs. The fresh layout needs no observer, as it is built after the last edit.
    storage->addLayoutObserver([&warm](const Platform::TextChange& change) { warm.textDidChange(change); });
    Settings settings;
    settings.font = QFont(QStringLiteral("DejaVu Sans Mono"));
    settings.font.setPixelSize(13);
    settings.applyTo(warm);
    // Keyword, string and comment colours, and a second layer over part of them.
    warm.addOverlay(1, TextRange{0, 3}, coloured(Qt::blue));
    warm.addOverlay(1, TextRange{35, 5}, coloured(Qt::darkRed));
    warm.addOverlay(1, TextRange{45, 17}, coloured(Qt::darkGreen));
    warm.addOverlay(2, TextRange{21, 7}, coloured(Qt::magenta));
    const QImage before = paint(warm);

    c.change(*storage, warm, settings);
    const QImage after = paint(warm);

    LayoutManager fresh(storage);
    settings.applyTo(fresh);
    // The overlays are copied as they stand in the warm layout after the change, so this test
    // judges how they are painted and not where an edit moved them.
    for (int layer : {1, 2})
        fresh.replaceOverlays(layer, TextRange::none(), warm.overlays(layer));
    // Without this check, a case whose change altered no pixel would pass while proving nothing
    // about what the warm layout keeps.
    EXPECT_NE(after, before) << "the change shows";
    EXPECT_EQ(after, paint(fresh));
}

INSTANTIATE_TEST_SUITE_P(
    TextPainter, PaintAfterChange,
    testing::Values(
        ChangeCase{"TypingInsideAColouredWord",
                   [](TextStorage& storage, LayoutManager&, Settings&) { storage.replace(TextRange{1, 0}, QStringLiteral("nn")); }},
        ChangeCase{"DeletingALineBreak",
                   [](TextStorage& storage, LayoutManager&, Settings&) { storage.replace(TextRange{12, 1}, QString()); }},
        ChangeCase{"RecolouredByAPass",
                   [](TextStorage&, LayoutManager& layout, Settings&) {
                       layout.replaceOverlays(1, TextRange::none(),
                                              {{TextRange{0, 3}, coloured(Qt::red)}, {TextRange{35, 5}, coloured(Qt::darkRed)}});
                   }},
        ChangeCase{"ColoursCleared",
                   [](TextStorage&, LayoutManager& layout, Settings&) {
                       layout.clearOverlays(1);
                       layout.clearOverlays(2);
                   }},
        ChangeCase{"AnotherFont",
                   [](TextStorage&, LayoutManager& layout, Settings& settings) {
                       settings.font.setPixelSize(17);
                       layout.setFont(settings.font);
                   }},
        ChangeCase{"Wrapped",
                   [](TextStorage&, LayoutManager& layout, Settings& settings) {
                       settings.wrapWidth = 120;
                       layout.setWrapWidth(settings.wrapWidth);
                   }},
        // A fold shows other characters in place of the text's own.
        ChangeCase{"DisplayTextReplaced",
                   [](TextStorage&, LayoutManager& layout, Settings& settings) {
                       settings.displayText = [](qsizetype line, QString& text) {
                           if (line == 1)
                               text.fill(u'\u2026');
                       };
                       layout.setDisplayTextProvider(settings.displayText);
                       // The warm layout has painted with the old text, so it is invalidated once
                       // the new provider is set. The fresh one gets its provider before its first
                       // paint.
                       layout.invalidateLayout();
                   }}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });
