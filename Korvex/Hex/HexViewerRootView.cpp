/*
 * Arranges a hex view and its surrounding controls by hand: title, size and offset entry above, a
 * scroller at the right, status and hint below. The constructor creates the children and calls
 * layoutSubviews last, since that method uses all of them; resizeEvent then repeats the layout for
 * each new size. Only looks, fixed texts and positions are settled here, and no signals are
 * connected.
 */
#include "HexViewerRootView.h"

#include "HexView.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/UI/ElidingLabel.h>
#include <Platform/UI/Scroller.h>

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The mode arguments are placed before the parent, so an eliding label gets its elide mode while a
// plain QLabel gets just the parent.
template <typename Label = QLabel, typename... Mode>
Label* makeLabel(QWidget* parent, const QFont& font, QPalette::ColorRole color, Mode... mode)
{
    auto* label = new Label(mode..., parent);
    label->setFont(font);
    label->setForegroundRole(color);
    // Keeps text that happens to contain tags, as a file name can, from being shown as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFrame* makeSeparator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace

HexViewerRootView::HexViewerRootView(QWidget* parent) : QWidget(parent)
{
    titleLabel = makeLabel<Platform::ElidingLabel>(this, systemFont(13, QFont::DemiBold), QPalette::WindowText,
                                                   Qt::ElideMiddle);
    sizeLabel = makeLabel<Platform::ElidingLabel>(this, systemFont(11), QPalette::PlaceholderText, Qt::ElideMiddle);

    offsetField = new QLineEdit(this);
    offsetField->setPlaceholderText(Localization::string(QStringLiteral("前往 offset")));
    offsetField->setFont(systemFont(12));
    offsetField->setAccessibleName(Localization::string(QStringLiteral("位址")));

    goButton = new QPushButton(Localization::string(QStringLiteral("前往")), this);
    goButton->setAccessibleName(Localization::string(QStringLiteral("前往")));

    hexView = new HexView(this);
    scroller = new Platform::Scroller(this);

    statusLabel = makeLabel<Platform::ElidingLabel>(this, systemFont(11), QPalette::PlaceholderText, Qt::ElideRight);

    // The platform's copy shortcut is Ctrl+C where the source text shows its own key.
    hintLabel = makeLabel(this, systemFont(11), QPalette::PlaceholderText);
    // The replacement runs on the localized text, so a translation that keeps the symbol is
    // converted too.
    hintLabel->setText(Localization::string(QStringLiteral("⌘C 複製")).replace(QStringLiteral("⌘"), QStringLiteral("Ctrl+")));
    hintLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette hintPalette = hintLabel->palette();
    QColor tertiary = hintPalette.color(QPalette::PlaceholderText);
    // Scaled rather than set, so a colour that is already translucent gets fainter still: 0.5
    // becomes 0.3.
    tertiary.setAlphaF(tertiary.alphaF() * 0.6);
    hintPalette.setColor(QPalette::PlaceholderText, tertiary);
    hintLabel->setPalette(hintPalette);

    headerSeparator = makeSeparator(this);
    footerSeparator = makeSeparator(this);
    layoutSubviews();
}

void HexViewerRootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void HexViewerRootView::layoutSubviews()
{
    const int w = width();
    const int h = height();
    // At a width of 800 the title ends at 14 + 504 = 518, and the field starts 8 pixels later at
    // 526. Below 416 the minimum of 120 applies.
    titleLabel->setGeometry(14, 9, std::max(120, w - 296), 18);
    sizeLabel->setGeometry(14, 29, std::max(120, w - 296), 16);
    offsetField->setGeometry(w - 274, 14, 190, 24);
    goButton->setGeometry(w - 78, 13, 64, 26);
    headerSeparator->setGeometry(0, 51, w, 1);
    // The 76 is 52 above plus 24 for the footer: at a height of 600 the view runs from 52 to 576,
    // where the separator sits.
    hexView->setGeometry(0, 52, std::max(100, w - 14), std::max(0, h - 76));
    scroller->setGeometry(std::max(0, w - 14), 52, 14, std::max(0, h - 76));
    footerSeparator->setGeometry(0, h - 24, w, 1);
    statusLabel->setGeometry(14, h - 19, std::max(120, w - 118), 14);
    hintLabel->setGeometry(w - 98, h - 19, 84, 14);
}
