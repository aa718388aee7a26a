#include "WindowPin.h"

#include "EditorLayoutMetrics.h"
#include "SystemColors.h"

#include <Korvex/Appearance/Localization.h>

#include <Platform/Text/FontSize.h>

#include <QLabel>

namespace {

const QString indicatorName = QStringLiteral("pinIndicator");

} // namespace

bool WindowPin::isPinned(const QWidget& window)
{
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void WindowPin::setPinned(QWidget& window, bool pinned)
{
    if (pinned == isPinned(window))
        return;
    const bool shown = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, pinned);
    if (shown)
        window.show();
}

void WindowPin::toggle(QWidget& rootView)
{
    QWidget* window = rootView.window();
    if (!window || window == &rootView)
        return;
    const bool wasPinned = isPinned(*window);
    setPinned(*window, !wasPinned);
    if (wasPinned)
        hideIndicator(rootView);
    else
        showIndicator(rootView);
}

void WindowPin::showIndicator(QWidget& rootView)
{
    hideIndicator(rootView);
    auto* label = new QLabel(Localization::string(QStringLiteral("📌 置頂")), &rootView);
    label->setObjectName(indicatorName);
    QFont font = label->font();
    Platform::setFontSize(font, 10);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SystemColors::orange());
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->adjustSize();
    // The strip above the tabs stands in for the title bar, which the window
    // manager draws here.
    const int top = int((EditorLayoutMetrics::flatToolbarHeight - label->height()) / 2);
    label->move(8, std::max(top, 0));
    label->show();
    label->raise();
}

void WindowPin::hideIndicator(QWidget& rootView)
{
    if (QLabel* label = rootView.findChild<QLabel*>(indicatorName, Qt::FindDirectChildrenOnly))
        delete label;
}
