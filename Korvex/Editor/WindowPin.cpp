#include "WindowPin.h"

#include "EditorLayoutMetrics.h"
#include "SystemColors.h"

#include <Korvex/Appearance/Localization.h>

#include <Platform/Text/FontSize.h>

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWindow>

namespace {

const QString indicatorName = QStringLiteral("pinIndicator");
// The pin and "more" buttons at the right end of the toolbar row.
constexpr int rightButtonsWidth = 84;

// The badge keeps to the right end of the toolbar row, left of the pin button,
// above the toolbar, as its view is resized.
class PinBadge : public QLabel {
public:
    explicit PinBadge(QWidget& rootView)
        : QLabel(Localization::string(QStringLiteral("📌 置頂")), &rootView)
    {
        rootView.installEventFilter(this);
    }

    void place()
    {
        QWidget* view = parentWidget();
        adjustSize();
        move(std::max(view->width() - width() - rightButtonsWidth, 0),
             std::max(int(EditorLayoutMetrics::flatToolbarHeight - height()) / 2, 0));
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // After the toolbar, which places and raises itself on the same resize.
        if (watched == parent() && event->type() == QEvent::Resize)
            QTimer::singleShot(0, this, [this] { place(); });
        return false;
    }
};

} // namespace

bool WindowPin::isPinned(const QWidget& window)
{
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void WindowPin::setPinned(QWidget& window, bool pinned)
{
    if (pinned == isPinned(window))
        return;
    const Qt::WindowFlags flags = window.windowFlags().setFlag(Qt::WindowStaysOnTopHint, pinned);
    // A window that exists in the window system is told in place. Setting the
    // widget's flag would make a new native window, which the window manager
    // gives the keyboard while the program never hears of it: every key and
    // command of the window stayed dead until it was activated again.
    if (QWindow* handle = window.windowHandle(); handle && window.testAttribute(Qt::WA_WState_Created)) {
        window.overrideWindowFlags(flags);
        handle->setFlags(flags);
        return;
    }
    window.setWindowFlags(flags);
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
    auto* label = new PinBadge(rootView);
    label->setObjectName(indicatorName);
    QFont font = label->font();
    Platform::setFontSize(font, 10);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SystemColors::orange());
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->place();
    label->show();
}

void WindowPin::hideIndicator(QWidget& rootView)
{
    delete rootView.findChild<QLabel*>(indicatorName, Qt::FindDirectChildrenOnly);
}
