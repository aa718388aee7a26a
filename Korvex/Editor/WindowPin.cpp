#include "WindowPin.h"

#include "EditorLayoutMetrics.h"
#include "SystemColors.h"

#include <Korvex/Appearance/Localization.h>

#include <Platform/Text/FontSize.h>

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace {

const QString indicatorName = QStringLiteral("pinIndicator");
// The pin and "more" buttons at the right end of the toolbar row.
constexpr int rightButtonsWidth = 84;

const QString pinCharacter = QStringLiteral("\U0001F4CC");

// The badge's words without the pin character leading every translation: no
// font of a plain desktop draws it (it showed as a missing-glyph box), so the
// badge draws the icon set's pin in its place.
QString badgeWords()
{
    QString text = Localization::string(QStringLiteral("📌 置頂"));
    if (text.startsWith(pinCharacter))
        text = text.mid(pinCharacter.size()).trimmed();
    return text;
}

// The badge keeps to the right end of the toolbar row, left of the pin button,
// above the toolbar, as its view is resized.
class PinBadge : public QLabel {
public:
    explicit PinBadge(QWidget& rootView)
        : QLabel(badgeWords(), &rootView)
    {
        rootView.installEventFilter(this);
    }

    // The room for the pin at the leading edge, for the label's font.
    void makeRoomForIcon() { setContentsMargins(iconSide() + 3, 0, 0, 0); }
    int iconSide() const { return fontMetrics().height(); }

    void place()
    {
        QWidget* view = parentWidget();
        adjustSize();
        move(std::max(view->width() - width() - rightButtonsWidth, 0),
             std::max(int(EditorLayoutMetrics::flatToolbarHeight - height()) / 2, 0));
        raise();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        const QIcon icon(QStringLiteral(":/korvex/tabler/filled/pin.svg"));
        if (icon.isNull())
            return;
        const int side = iconSide();
        QPixmap pixmap = icon.pixmap(QSize(side, side), devicePixelRatioF());
        QPainter tint(&pixmap);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pixmap.rect(), palette().color(QPalette::WindowText));
        tint.end();
        QPainter painter(this);
        painter.drawPixmap(QPoint(0, (height() - side) / 2), pixmap);
    }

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

void WindowPin::setWindowPinned(QWidget& rootView, bool pinned)
{
    QWidget* window = rootView.window();
    if (!window || window == &rootView)
        return;
    setPinned(*window, pinned);
    if (pinned)
        showIndicator(rootView);
    else
        hideIndicator(rootView);
}

void WindowPin::toggle(QWidget& rootView)
{
    if (QWidget* window = rootView.window(); window && window != &rootView)
        setWindowPinned(rootView, !isPinned(*window));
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
    label->makeRoomForIcon();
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
