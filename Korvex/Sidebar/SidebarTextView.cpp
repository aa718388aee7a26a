#include "SidebarTextView.h"

#include <Korvex/Chrome/TablerIcon.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double buttonHeight = 30;
constexpr double symbolSize = 46;

QFont systemFont(double pixels, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(int(std::lround(pixels)));
    font.setWeight(weight);
    return font;
}

QFont monospaced(double pixels, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(int(std::lround(pixels)));
    font.setWeight(weight);
    return font;
}

// Whether the desktop has a colour emoji font for the rows' folder and file icons.
bool hasEmojiFont()
{
    static const bool found = [] {
        for (const QString& family : QFontDatabase::families()) {
            if (family.contains(QLatin1String("Emoji"), Qt::CaseInsensitive))
                return true;
        }
        return false;
    }();
    return found;
}

// The icon of a row's text: the folder or file emoji, where it starts, and the
// icon set's picture that stands in for it without an emoji font.
struct RowIcon {
    qsizetype index = -1;
    const char* picture = nullptr;
};

RowIcon rowIcon(const QString& text)
{
    static const QString folder = QStringLiteral("\U0001F4C1");
    static const QString file = QStringLiteral("\U0001F4C4");
    if (const qsizetype at = text.indexOf(folder); at >= 0)
        return {at, "folder"};
    if (const qsizetype at = text.indexOf(file); at >= 0)
        return {at, "file"};
    return {};
}

} // namespace

SidebarColors SidebarColors::system()
{
    const QPalette palette = QApplication::palette();
    SidebarColors colors;
    colors.background = palette.color(QPalette::Window);
    colors.foreground = palette.color(QPalette::WindowText);
    colors.secondary = palette.color(QPalette::PlaceholderText);
    colors.tertiary = colors.foreground;
    colors.tertiary.setAlphaF(0.3f);
    colors.link = palette.color(QPalette::Link);
    colors.accent = palette.color(QPalette::Highlight);
    colors.error = QColor(0xff, 0x3b, 0x30);
    colors.warning = QColor(0xff, 0x95, 0x00);
    return colors;
}

SidebarTextView::SidebarTextView(QWidget* parent)
    : QWidget(parent)
    , m_colors(SidebarColors::system())
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

void SidebarTextView::setContent(SidebarContent content, RowBlock rows)
{
    m_content = std::move(content);
    m_rows = std::move(rows);
    ++m_contentGeneration;
    m_laidOutWidth = -1;
    layoutContent();
    update();
}

void SidebarTextView::setColors(const SidebarColors& colors)
{
    m_colors = colors;
    update();
}

QFont SidebarTextView::fontFor(SidebarStyle style) const
{
    switch (style) {
    case SidebarStyle::title:
    case SidebarStyle::tabSeparator:
        return systemFont(10, QFont::DemiBold);
    case SidebarStyle::tabCurrent:
        return systemFont(10, QFont::DemiBold);
    case SidebarStyle::tabOther:
        return systemFont(10, QFont::Normal);
    case SidebarStyle::rootRow:
        return monospaced(12, QFont::DemiBold);
    case SidebarStyle::folderRow:
    case SidebarStyle::fileRow:
    case SidebarStyle::dimmedRow:
    case SidebarStyle::outlineRow:
        return monospaced(12, QFont::Normal);
    case SidebarStyle::outlineTop:
        return monospaced(12, QFont::Medium);
    case SidebarStyle::diagnosticError:
    case SidebarStyle::diagnosticWarning:
        return monospaced(11, QFont::Normal);
    case SidebarStyle::message:
        return systemFont(12, QFont::Normal);
    case SidebarStyle::emptyTitle:
        return systemFont(14, QFont::DemiBold);
    case SidebarStyle::emptyExplanation:
        return systemFont(11, QFont::Normal);
    }
    return systemFont(12, QFont::Normal);
}

QColor SidebarTextView::colorFor(SidebarStyle style) const
{
    switch (style) {
    case SidebarStyle::title:
    case SidebarStyle::tabSeparator:
    case SidebarStyle::folderRow:
    case SidebarStyle::message:
    case SidebarStyle::emptyExplanation:
        return m_colors.secondary;
    case SidebarStyle::tabOther:
        return m_colors.link;
    case SidebarStyle::dimmedRow:
        return m_colors.tertiary;
    case SidebarStyle::diagnosticError:
        return m_colors.error;
    case SidebarStyle::diagnosticWarning:
        return m_colors.warning;
    default:
        return m_colors.foreground;
    }
}

double SidebarTextView::buttonWidth() const
{
    return std::min(190.0, std::max(132.0, width() - 60.0));
}

double SidebarTextView::lineHeight(const SidebarLine& line, double width) const
{
    switch (line.kind) {
    case SidebarLine::Kind::spacer:
        return line.height;
    case SidebarLine::Kind::emptySymbol:
        return symbolSize + line.spacingAfter;
    case SidebarLine::Kind::filledButton:
    case SidebarLine::Kind::outlinedButton:
        return buttonHeight + line.spacingAfter;
    case SidebarLine::Kind::text:
        break;
    }
    double height = 0;
    for (const SidebarRun& run : line.runs) {
        const QFontMetricsF metrics(fontFor(run.style));
        double runHeight = metrics.height();
        if (line.wraps) {
            runHeight = metrics.boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6),
                                             Qt::TextWordWrap | Qt::AlignHCenter, run.text).height();
        }
        height = std::max(height, runHeight);
    }
    if (line.runs.empty())
        height = QFontMetricsF(fontFor(SidebarStyle::message)).height();
    return height * line.lineHeightMultiple + line.spacingAfter;
}

double SidebarTextView::layoutContent()
{
    const double width = std::max(80.0, this->width() - 2 * insetWidth);
    if (std::abs(width - m_laidOutWidth) <= 0.5 && m_tops.size() == m_content.size() + 1)
        return m_contentHeight;
    m_laidOutWidth = width;
    m_tops.assign(m_content.size() + 1, 0);
    double y = insetHeight;
    // File rows are all one height: measure their font once.
    const double rowHeight = QFontMetricsF(fontFor(SidebarStyle::fileRow)).height();
    for (size_t i = 0; i < m_content.size(); ++i) {
        m_tops[i] = y;
        const SidebarLine& line = m_content[i];
        const bool plainRow = line.kind == SidebarLine::Kind::text && line.runs.size() == 1 && !line.wraps
                              && (line.runs[0].style == SidebarStyle::fileRow || line.runs[0].style == SidebarStyle::folderRow
                                  || line.runs[0].style == SidebarStyle::dimmedRow);
        y += plainRow ? rowHeight * line.lineHeightMultiple : lineHeight(line, width);
    }
    m_tops.back() = y;
    m_rowHeight = rowHeight * m_rows.lineHeightMultiple;
    m_contentHeight = textEnd() - insetHeight;
    return m_contentHeight;
}

SidebarLine SidebarTextView::line(qsizetype index) const
{
    if (index < qsizetype(m_content.size()))
        return m_content[size_t(index)];
    return m_rows.line(index - qsizetype(m_content.size()));
}

QString SidebarTextView::text() const
{
    QString text = sidebarPlainText(m_content);
    for (qsizetype i = 0; i < m_rows.count; ++i)
        text += m_rows.line(i).text() + QLatin1Char('\n');
    return text;
}

double SidebarTextView::lineTop(qsizetype line) const
{
    if (line < qsizetype(m_content.size()))
        return m_tops[size_t(line)];
    return m_tops.back() + double(line - qsizetype(m_content.size())) * m_rowHeight;
}

double SidebarTextView::textEnd() const
{
    return m_tops.back() + double(m_rows.count) * m_rowHeight;
}

qsizetype SidebarTextView::lineAt(double y) const
{
    if (y >= m_tops.back() && m_rows.count > 0 && m_rowHeight > 0)
        return std::min(qsizetype(m_content.size()) + qsizetype((y - m_tops.back()) / m_rowHeight), lineCount() - 1);
    if (m_tops.size() < 2)
        return 0;
    const auto end = m_tops.end() - 1;
    const auto found = std::upper_bound(m_tops.begin(), end, y);
    return std::max<qsizetype>(0, qsizetype(found - m_tops.begin()) - 1);
}

QRectF SidebarTextView::lineRect(qsizetype line) const
{
    if (line < 0 || line >= lineCount() || m_tops.empty())
        return {};
    const double top = lineTop(line);
    const double bottom = line + 1 < lineCount() ? lineTop(line + 1) : textEnd();
    return QRectF(insetWidth, top - verticalOffset, m_laidOutWidth, bottom - top);
}

QRectF SidebarTextView::buttonRect(qsizetype line) const
{
    const QRectF rect = lineRect(line);
    if (rect.isNull())
        return {};
    const double w = buttonWidth();
    return QRectF(rect.x() + (rect.width() - w) / 2, rect.y(), w, buttonHeight);
}

QString SidebarTextView::linkAt(QPointF point) const
{
    if (lineCount() == 0 || m_tops.empty())
        return {};
    const double y = point.y() + verticalOffset;
    if (y < m_tops.front() || y >= textEnd())
        return {};
    const qsizetype index = lineAt(y);
    const SidebarLine line = this->line(index);
    if (line.kind == SidebarLine::Kind::filledButton || line.kind == SidebarLine::Kind::outlinedButton)
        return buttonRect(index).contains(point) && !line.runs.empty() ? line.runs.front().link : QString();
    if (line.kind != SidebarLine::Kind::text || line.runs.empty())
        return {};
    // A row's link covers its whole line; a line of several runs (the mode tabs)
    // links each run where it is drawn.
    if (line.runs.size() == 1)
        return line.runs.front().link;
    double x = insetWidth;
    for (const SidebarRun& run : line.runs) {
        const double next = x + QFontMetricsF(fontFor(run.style)).horizontalAdvance(run.text);
        if (point.x() >= x && point.x() < next)
            return run.link;
        x = next;
    }
    return {};
}

void SidebarTextView::drawButton(QPainter& painter, const SidebarLine& line, const QRectF& rect) const
{
    const bool filled = line.kind == SidebarLine::Kind::filledButton;
    const QRectF outline = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(outline, 7, 7);
    if (filled) {
        painter.fillPath(path, m_colors.accent);
    } else {
        QColor stroke = m_colors.secondary;
        stroke.setAlphaF(0.42f);
        painter.setPen(QPen(stroke, 1));
        painter.drawPath(path);
    }
    const QString title = line.runs.empty() ? QString() : line.runs.front().text;
    const QFont font = systemFont(12, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QPixmap symbol = TablerIcon::image(line.symbol, 13, filled ? QColor(Qt::white) : m_colors.accent,
                                             devicePixelRatioF());
    const double symbolWidth = symbol.isNull() ? 0 : 13;
    const double titleWidth = metrics.horizontalAdvance(title);
    // Symbol and title together are centred, 6 points apart.
    const double x = rect.x() + (rect.width() - (6 + symbolWidth + titleWidth)) * 0.5;
    if (!symbol.isNull())
        painter.drawPixmap(QPointF(x, rect.y() + (buttonHeight - 13) * 0.5), symbol);
    painter.setFont(font);
    painter.setPen(filled ? QColor(Qt::white) : m_colors.foreground);
    painter.drawText(QRectF(x + symbolWidth + 6, rect.y(), titleWidth + 2, buttonHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     title);
}

bool SidebarTextView::isShownAsLaidOut() const
{
    return m_painted == std::pair(m_contentGeneration, verticalOffset);
}

void SidebarTextView::paintEvent(QPaintEvent*)
{
    m_painted = std::pair(m_contentGeneration, verticalOffset);
    QPainter painter(this);
    painter.fillRect(rect(), m_colors.background);
    painter.setRenderHint(QPainter::Antialiasing);
    if (lineCount() == 0)
        return;
    layoutContent();
    const qsizetype first = lineAt(verticalOffset);
    for (qsizetype i = first; i < lineCount(); ++i) {
        const QRectF rect = lineRect(i);
        if (rect.top() > height())
            break;
        const SidebarLine line = this->line(i);
        switch (line.kind) {
        case SidebarLine::Kind::spacer:
            continue;
        case SidebarLine::Kind::emptySymbol: {
            const QPixmap symbol = TablerIcon::image(line.symbol, int(symbolSize), m_colors.secondary, devicePixelRatioF());
            painter.drawPixmap(QPointF(rect.center().x() - symbolSize / 2, rect.y()), symbol);
            continue;
        }
        case SidebarLine::Kind::filledButton:
        case SidebarLine::Kind::outlinedButton:
            drawButton(painter, line, buttonRect(i));
            continue;
        case SidebarLine::Kind::text:
            break;
        }
        const double textHeight = rect.height() - line.spacingAfter;
        if (line.selected) {
            QColor selection = m_colors.accent;
            selection.setAlphaF(0.25);
            painter.fillRect(QRectF(0, rect.y(), width(), textHeight), selection);
        }
        if (line.wraps || line.centred) {
            for (const SidebarRun& run : line.runs) {
                painter.setFont(fontFor(run.style));
                painter.setPen(colorFor(run.style));
                painter.drawText(QRectF(rect.x(), rect.y(), rect.width(), textHeight),
                                 Qt::AlignHCenter | Qt::AlignVCenter | (line.wraps ? Qt::TextWordWrap : 0), run.text);
            }
            continue;
        }
        double x = rect.x();
        for (const SidebarRun& run : line.runs) {
            const QFont font = fontFor(run.style);
            const QFontMetricsF metrics(font);
            painter.setFont(font);
            painter.setPen(colorFor(run.style));
            const QString shown = line.runs.size() == 1
                                      ? metrics.elidedText(run.text, Qt::ElideRight, rect.right() - x)
                                      : run.text;
            const double baseline = rect.y() + (textHeight - metrics.height()) / 2 + metrics.ascent();
            const RowIcon icon = hasEmojiFont() ? RowIcon() : rowIcon(shown);
            if (icon.index < 0) {
                painter.drawText(QPointF(x, baseline), shown);
                x += metrics.horizontalAdvance(shown);
                continue;
            }
            const QString before = shown.left(icon.index);
            const QString after = shown.mid(icon.index + 2);
            painter.drawText(QPointF(x, baseline), before);
            x += metrics.horizontalAdvance(before);
            const double side = std::round(metrics.height() * 0.9);
            painter.drawPixmap(QPointF(x, rect.y() + (textHeight - side) / 2),
                               TablerIcon::image(QString::fromLatin1(icon.picture), int(side), colorFor(run.style), devicePixelRatioF()));
            x += side + 2;
            painter.drawText(QPointF(x, baseline), after);
            x += metrics.horizontalAdvance(after);
        }
    }
}

void SidebarTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (!isShownAsLaidOut())
        return;
    const QString link = linkAt(event->position());
    if (!link.isEmpty() && onLinkClicked)
        onLinkClicked(link);
}

void SidebarTextView::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(linkAt(event->position()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void SidebarTextView::wheelEvent(QWheelEvent* event)
{
    const double delta = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * 3 * 18.75;
    if (onScroll)
        onScroll(delta);
    event->accept();
}

void SidebarTextView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!contextMenuProvider || !isShownAsLaidOut())
        return;
    QMenu* menu = contextMenuProvider(event->pos());
    if (!menu)
        return;
    menu->exec(event->globalPos());
    menu->deleteLater();
}

void SidebarTextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}
