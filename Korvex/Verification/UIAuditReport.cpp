/*
 * Turns widgets and geometry into the text lines of the report. Small formatters give rectangles,
 * sizes and flags one fixed shape, and the two subview functions build on them, adding what a
 * control holds according to its Qt type. Nothing here keeps state or changes a widget. frameText
 * accepts a null view, while the functions that name a class or describe a subview need a real
 * one.
 */
#include "UIAuditReport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QWidget>

#include <optional>

namespace UIAuditReport {

QString rectText(const QRect& rect)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("(%1, %2)").arg(size.width()).arg(size.height());
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString frameText(const QWidget* view)
{
    return rectText(view ? view->geometry() : QRect(0, 0, 0, 0));
}

qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // toNextBoundary gives the end of the next cluster and -1 after the last, so empty text counts
    // 0 and a letter followed by a combining accent counts 1.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString className(const QWidget* view)
{
    const QString name = QString::fromLatin1(view->metaObject()->className());
    // For Korvex::Pane the last colon is at index 7 and the name from index 8 is Pane. Without a
    // colon lastIndexOf gives -1, and the whole name is kept.
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

namespace {

// A check box reads as on (1), off (0) or mixed (-1).
int stateNumber(const QAbstractButton* button)
{
    if (const auto* box = qobject_cast<const QCheckBox*>(button)) {
        switch (box->checkState()) {
        case Qt::Unchecked: return 0;
        case Qt::PartiallyChecked: return -1;
        case Qt::Checked: return 1;
        }
    }
    // A button that cannot be checked reports 0 here.
    return button->isChecked() ? 1 : 0;
}

// None means the view is neither a label nor a line edit; an empty label still gives a value, so
// its line is written.
std::optional<QString> fieldText(const QWidget* view)
{
    if (const auto* label = qobject_cast<const QLabel*>(view))
        return label->text();
    if (const auto* field = qobject_cast<const QLineEdit*>(view))
        return field->text();
    return std::nullopt;
}

} // namespace

QString preferencesSubviewLine(const QWidget* view)
{
    QString line = QStringLiteral("  %1 frame=%2 hidden=%3").arg(className(view), frameText(view), flag(view->isHidden()));
    if (const auto* popup = qobject_cast<const QComboBox*>(view))
        line += QStringLiteral(" selected=") + popup->currentText();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(view))
        line += QStringLiteral(" title=%1 state=%2").arg(button->text()).arg(stateNumber(button));
    else if (const std::optional<QString> text = fieldText(view))
        line += QStringLiteral(" text=") + *text;
    return line;
}

QString panelSubviewLine(const QWidget* view)
{
    const QString place = QStringLiteral(" frame=%1 hidden=%2").arg(frameText(view), flag(view->isHidden()));
    if (const std::optional<QString> text = fieldText(view))
        return QStringLiteral("  text=") + *text + place;
    if (const auto* button = qobject_cast<const QAbstractButton*>(view))
        return QStringLiteral("  button=") + button->text() + place;
    return {};
}

} // namespace UIAuditReport
