/*
 * Wires a HexView to the controls around it and ties the life of the file source to the window.
 * Changes in the view arrive through its callbacks and end in refreshChrome(), which recomputes
 * scroller, go button and status line from the view's present state; the scroller and the offset
 * field work the other way and move the view. The view's scrollY is the real scroll position, and
 * the scroller only shows it as a fraction. A close by the user and one through close() both end
 * in windowWillClose(), whose work m_closed limits to one run.
 */
#include "HexViewerWindowController.h"

#include "HexView.h"
#include "HexViewerRootView.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/Foundation/ByteCountFormatter.h>
#include <Platform/UI/ElidingLabel.h>
#include <Platform/UI/Scroller.h>
#include <Platform/UI/WindowCloseKeys.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

// The window itself: tells its controller when it closes, and is kept (hidden)
// after closing, since the controller owns it.
class HexViewerWindow : public QWidget {
public:
    explicit HexViewerWindow(HexViewerWindowController* controller) : m_controller(controller) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);
        // A close that was refused leaves the window open, so the controller must not close the
        // source for it.
        if (event->isAccepted() && m_controller)
            m_controller->windowWillClose();
    }

private:
    // Not owned: the controller owns this window and destroys it in its own destructor, so the
    // pointer outlives every event handled here.
    HexViewerWindowController* m_controller;
};

namespace {

const QString separator = QStringLiteral("  ·  ");

QString hexNumber(quint64 value)
{
    return QString::number(value, 16).toUpper();
}

// File sizes beyond what signed 64 bits hold are shown as the largest such value.
QString fileSizeText(quint64 size)
{
    constexpr auto largest = static_cast<quint64>(std::numeric_limits<qint64>::max());
    return Platform::formatFileSize(std::min(size, largest));
}

// Expects lower-case text with prefix and grouping marks already removed. One bad character
// rejects the whole text, so "12g" gives none rather than 12.
std::optional<quint64> parseNumber(QStringView text, int radix)
{
    if (text.startsWith(QLatin1Char('+')))
        text = text.mid(1);
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        int digit = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (radix == 16 && c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            digit = c.unicode() - 'a' + 10;
        if (digit < 0)
            return std::nullopt;
        // Both steps report overflow instead of wrapping: in base 16, sixteen "f" digits give 2^64
        // - 1, and a seventeenth makes the multiplication fail.
        if (__builtin_mul_overflow(value, static_cast<quint64>(radix), &value)
            || __builtin_add_overflow(value, static_cast<quint64>(digit), &value))
            return std::nullopt;
    }
    // "-0" still counts as 0; "-5" has no unsigned value and gives none.
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

} // namespace

Platform::Result<std::unique_ptr<HexViewerWindowController>> HexViewerWindowController::create(const QUrl& url)
{
    auto source = HexFileSource::open(url, pageSize, maxCachedPages);
    if (!source)
        return std::unexpected(source.error());
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<HexViewerWindowController>(new HexViewerWindowController(url, std::move(*source)));
}

HexViewerWindowController::HexViewerWindowController(QUrl url, std::shared_ptr<HexFileSource> source)
    : m_fileURL(std::move(url)), m_source(std::move(source))
{
    m_window = std::make_unique<HexViewerWindow>(this);
    m_window->setWindowTitle(m_fileURL.fileName() + QStringLiteral(" — ")
                             + Localization::string(QStringLiteral("Hex 檢視器")));
    m_window->setMinimumSize(700, 360);
    m_window->resize(920, 620);
    // Centres by hand within the area free of panels: 920 x 620 in an available 1920 x 1040 at the
    // origin puts the corner at (500, 210). Without a primary screen the position is left to the
    // platform.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), m_window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }

    // The window is the Qt parent and deletes the root view, so m_rootView is valid only as long
    // as m_window exists.
    m_rootView = new HexViewerRootView(m_window.get());
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_rootView);

    m_rootView->titleLabel->setFullText(m_fileURL.fileName());
    m_rootView->sizeLabel->setFullText(fileDescription(*m_source));

    HexView* view = m_rootView->hexView;
    view->setSource(m_source);
    // The callbacks are stored in widgets, so they hold a QPointer, which turns null with the
    // controller, instead of a bare this.
    const QPointer<HexViewerWindowController> weakSelf(this);
    const auto refresh = [weakSelf] {
        if (weakSelf)
            weakSelf->refreshChrome();
    };
    view->onScrollChanged = refresh;
    view->onSelectionChanged = refresh;

    m_rootView->scroller->action = [weakSelf] {
        if (weakSelf)
            weakSelf->scrollerChanged();
    };
    connect(m_rootView->offsetField, &QLineEdit::returnPressed, this, &HexViewerWindowController::goToOffset);
    connect(m_rootView->goButton, &QPushButton::clicked, this, &HexViewerWindowController::goToOffset);
    view->setAccessibleName(Localization::string(QStringLiteral("Hex 檢視器")));

    m_window->setFocusProxy(view);
    view->setFocus(Qt::OtherFocusReason);
    Platform::closeOnEscapeAndCtrlW(m_window.get());
    // Sets the first state of scroller, button and status line; it must follow setSource(), since
    // it reads the file size through the view.
    refreshChrome();
}

// Closes the source but does not run onClose, which belongs to closing the window and not to
// destroying the controller.
HexViewerWindowController::~HexViewerWindowController()
{
    if (m_source)
        m_source->close();
    // The window must not call back into a controller that is going away.
    if (m_window)
        m_window->hide();
    m_window.reset();
}

QWidget* HexViewerWindowController::window() const
{
    return m_window.get();
}

void HexViewerWindowController::close()
{
    if (m_closed)
        return;
    m_window->close();
    // A window that was never shown may not report its closing.
    if (!m_closed)
        windowWillClose();
}

void HexViewerWindowController::windowWillClose()
{
    if (m_closed)
        return;
    // Set before the callback runs, so that a close() made from inside it returns at once.
    m_closed = true;
    m_source->close();
    if (onClose) {
        // Moved to a local first: the running function stays alive even if the callback assigns a
        // new onClose.
        const auto callback = std::move(onClose);
        onClose = nullptr;
        callback();
    }
}

void HexViewerWindowController::refreshChrome()
{
    const HexView* view = m_rootView->hexView;
    const double content = view->contentHeight();
    const double maximum = view->maximumScrollOffset();
    const double visible = std::max(0.0, view->height() - HexView::headerHeight);

    Platform::Scroller* scroller = m_rootView->scroller;
    // The knob shows the visible share of the content but never less than 3 %, so it can still be
    // grabbed in a large file: 500 of 10,000 gives 0.05, while 500 of 100,000 would give 0.005 and
    // is raised to 0.03.
    scroller->setKnobProportion(content > 0 ? std::min(1.0, std::max(0.03, visible / content)) : 1.0);
    // Scroll position as a fraction from 0 to 1: scrollY 2,375 of a maximum 9,500 gives 0.25.
    // Content that fits has maximum 0, which must not be divided by.
    scroller->setDoubleValue(maximum > 0 ? view->scrollY / maximum : 0);
    scroller->setEnabled(maximum > 0);
    scroller->update();

    const quint64 fileSize = view->source() ? view->source()->fileSize() : 0;
    m_rootView->goButton->setEnabled(fileSize > 0);

    std::optional<std::pair<quint64, quint64>> selection;
    if (view->selection && !view->selection->isEmpty())
        selection = std::pair(view->selection->lowerBound, view->selection->upperBound);
    m_rootView->statusLabel->setFullText(statusText(view->topByteOffset(), fileSize, selection));
}

QString HexViewerWindowController::statusText(quint64 topByteOffset, quint64 fileSize,
                                              std::optional<std::pair<quint64, quint64>> selection)
{
    const QString readOnly = Localization::string(QStringLiteral("唯讀"));
    if (!selection)
        return QStringLiteral("0x") + hexNumber(topByteOffset) + separator + fileSizeText(fileSize) + separator + readOnly;
    // The upper bound is taken as one past the last byte, so 16 to 32 reads "0x10 – 0x20" and "16
    // bytes".
    const auto [start, end] = *selection;
    return QStringLiteral("0x") + hexNumber(start) + QStringLiteral(" – 0x") + hexNumber(end) + separator
           + QString::number(end - start) + QStringLiteral(" bytes") + separator + readOnly;
}

void HexViewerWindowController::scrollerChanged()
{
    HexView* view = m_rootView->hexView;
    Platform::Scroller* scroller = m_rootView->scroller;
    // A page is one row less than the visible height below the header, so a row of the old page
    // stays in sight for orientation.
    const double page = std::max(0.0, view->height() - HexView::headerHeight) - HexView::rowHeight;
    switch (scroller->hitPart()) {
    case Platform::Scroller::Part::decrementPage: view->scrollBy(-page); break;
    case Platform::Scroller::Part::incrementPage: view->scrollBy(page); break;
    case Platform::Scroller::Part::decrementLine: view->scrollBy(-HexView::rowHeight); break;
    case Platform::Scroller::Part::incrementLine: view->scrollBy(HexView::rowHeight); break;
    case Platform::Scroller::Part::knob:
    case Platform::Scroller::Part::knobSlot:
    case Platform::Scroller::Part::noPart: {
        const double maximum = view->maximumScrollOffset();
        // Reverses the fraction set in refreshChrome(): 0.25 of a maximum 9,500 is offset 2,375,
        // held between 0 and the maximum.
        const double offset = std::min(maximum, std::max(0.0, scroller->doubleValue() * maximum));
        if (offset != view->scrollY) {
            // Writing scrollY directly only changes the number, so the repaint and the change
            // callback have to follow here.
            view->scrollY = offset;
            view->update();
            if (view->onScrollChanged)
                view->onScrollChanged();
        }
        break;
    }
    }
    // Also needed when the view did not move, for instance at either end: it sets the scroller
    // back to the view's actual position.
    refreshChrome();
}

void HexViewerWindowController::goToOffset()
{
    HexView* view = m_rootView->hexView;
    // The Return key in the field comes here as well, so disabling the go button alone would not
    // keep an empty file out.
    if (!view->source() || view->source()->fileSize() == 0)
        return;
    QLineEdit* field = m_rootView->offsetField;
    const std::optional<quint64> offset = parseOffset(field->text());
    // The rejected text stays in the field, selected, so the next key typed replaces it.
    if (!offset) {
        QApplication::beep();
        field->selectAll();
        field->setFocus();
        return;
    }
    view->reveal(*offset);
    field->clear();
    view->setFocus(Qt::OtherFocusReason);
}

std::optional<quint64> HexViewerWindowController::parseOffset(const QString& input)
{
    // Lower case first, because the prefix test, the letter test and parseNumber() know only small
    // letters.
    QString text = input.trimmed().toLower();
    text.remove(QLatin1Char(','));
    text.remove(QLatin1Char('_'));
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QLatin1String("0x")))
        return parseNumber(QStringView(text).mid(2), 16);
    if (text.startsWith(QLatin1Char('$')))
        return parseNumber(QStringView(text).mid(1), 16);
    // Without a prefix a single letter a-f decides the base: "1a" is 26, whereas "10" is ten and
    // needs "$10" or "0x10" to mean sixteen.
    for (const QChar c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            return parseNumber(text, 16);
    }
    return parseNumber(text, 10);
}

QString HexViewerWindowController::fileDescription(const HexFileSource& source)
{
    QString path = source.url().toLocalFile();
    // A long path keeps its end, where the file name is: 200 characters become the ellipsis plus
    // the last 119, 120 in all.
    if (path.size() > 120)
        path = QStringLiteral("…") + path.right(119);
    // Below a kilobyte the size in words already is the exact count ("764 bytes"): it is said once.
    QString size = fileSizeText(source.fileSize());
    if (source.fileSize() >= 1000)
        size += separator + QString::number(source.fileSize()) + QStringLiteral(" bytes");
    return size + separator + path + separator + Localization::string(QStringLiteral("唯讀"));
}
