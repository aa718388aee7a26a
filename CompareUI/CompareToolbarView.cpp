/*
 * Builds a fixed-height row of symbol buttons and turns clicks on them into calls on a delegate.
 * The constructor builds the widgets first, then themes and localizes them, because both later
 * steps walk the button map and use the label and chip that build() creates. A click travels as an
 * integer tag to buttonPressed(), which maps it back to an action for the delegate. What the owner
 * sets is written straight into the widgets and not kept, so a new theme resets the tints and a
 * new localizer the tool tips and chip text.
 */
#include "CompareToolbarView.h"

#include "CompareChipLabel.h"
#include "CompareChromeButton.h"
#include "CompareChromeFont.h"
#include "CompareToolbarDelegate.h"
#include "DefaultCompareLocalization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QHBoxLayout* rowLayout(QWidget* owner, int spacing)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

const QString ignoreDefaultKey = QStringLiteral("忽略：空白 · 換行");

} // namespace

CompareToolbarView::CompareToolbarView(QWidget* parent)
    : QWidget(parent), m_localizer(DefaultCompareLocalization::shared())
{
    build();
    applyTheme();
    applyLocalization();
}

void CompareToolbarView::build()
{
    setFixedHeight(barHeight);
    for (CompareToolbarAction action : allCompareToolbarActions) {
        // Buttons start without a parent; the layouts below give them one. A new action therefore
        // needs a place in a group or in the right stack as well as in allCompareToolbarActions.
        auto* button = new CompareChromeButton(symbolName(action));
        button->setFixedSize(28, 26);
        // A placeholder: applyLocalization() replaces it before the constructor returns.
        button->setToolTip(rawValue(action));
        const int position = tag(action);
        connect(button, &QAbstractButton::clicked, this, [this, position, button] { buttonPressed(position, button); });
        m_buttons.emplace(action, button);
    }

    m_countLabel = new QLabel;
    m_countLabel->setFont(compareSystemFont(10.5, QFont::Medium));
    m_countLabel->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the buttons after the counter from shifting as its text grows, say from
    // "0" to "3 / 12".
    m_countLabel->setFixedWidth(40);

    auto* chip = new CompareChipLabel;
    chip->setFont(compareSystemFont(10.5, QFont::Normal));
    chip->setFixedHeight(18);
    chip->setMinimumWidth(120);
    // The chip is what gives way when the window is narrow.
    chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // applyTheme() casts this QLabel pointer back to CompareChipLabel without a check, so no other
    // kind of label may be stored here.
    m_ignoreChip = chip;

    using enum CompareToolbarAction;
    // Operator [] inserts a null pointer for an action without a button, and applyTheme() would
    // then dereference it, so each action named here must have been created in the loop above.
    const std::vector<std::vector<QWidget*>> groups{
        {m_buttons[newComparison], m_buttons[recompare], m_buttons[stop]},
        {m_buttons[ignore], m_buttons[previous], m_buttons[next], m_countLabel},
        {m_buttons[copyRight], m_buttons[copyLeft], m_buttons[swap]},
        {m_buttons[save], m_buttons[changes]},
        {m_buttons[find], m_buttons[syntax]},
    };

    m_leftStack = new QWidget;
    auto* left = rowLayout(m_leftStack, 5);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) {
            auto* separator = new QWidget;
            separator->setFixedSize(1, 18);
            // Makes Qt fill the widget with its palette's Window colour, the role applyTheme()
            // sets.
            separator->setAutoFillBackground(true);
            m_separators.push_back(separator);
            left->addWidget(separator, 0, Qt::AlignVCenter);
        }
        auto* group = new QWidget;
        auto* row = rowLayout(group, 1);
        for (QWidget* item : groups[g])
            row->addWidget(item, 0, Qt::AlignVCenter);
        left->addWidget(group, 0, Qt::AlignVCenter);
    }
    m_leftStack->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_rightStack = new QWidget;
    auto* right = rowLayout(m_rightStack, 6);
    right->addWidget(m_ignoreChip, 1, Qt::AlignVCenter);
    right->addWidget(m_buttons[more], 0, Qt::AlignVCenter);
    // Unlike the fixed left stack, this one may shrink below its preferred width, as far as the
    // chip's minimum of 120 allows.
    m_rightStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* layout = rowLayout(this, 0);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(m_leftStack, 0, Qt::AlignVCenter);
    layout->addSpacing(12);
    layout->addStretch(1);
    layout->addWidget(m_rightStack, 0, Qt::AlignVCenter);
}

void CompareToolbarView::setTheme(const CompareTheme& theme)
{
    m_theme = theme;
    applyTheme();
}

void CompareToolbarView::setLocalizer(std::shared_ptr<CompareLocalizing> localizer)
{
    // applyLocalization() uses m_localizer without a check, so a null argument falls back to the
    // shared default.
    m_localizer = localizer ? std::move(localizer) : DefaultCompareLocalization::shared();
    applyLocalization();
}

void CompareToolbarView::applyTheme()
{
    QPalette labels = m_countLabel->palette();
    labels.setColor(QPalette::WindowText, m_theme.textSecondary);
    m_countLabel->setPalette(labels);
    m_ignoreChip->setPalette(labels);
    static_cast<CompareChipLabel*>(m_ignoreChip)->setColors(m_theme.arrowBackground, m_theme.separator);
    for (const auto& [action, button] : m_buttons) {
        button->setTint(m_theme.textSecondary);
        button->setHoverBackground(withAlpha(m_theme.textPrimary, 0.07));
    }
    for (QWidget* separator : m_separators) {
        QPalette palette = separator->palette();
        palette.setColor(QPalette::Window, m_theme.separator);
        separator->setPalette(palette);
    }
    // paintEvent() takes the bar's background and bottom line from m_theme, not from a palette, so
    // new colours need a repaint.
    update();
}

void CompareToolbarView::applyLocalization()
{
    for (const auto& [action, button] : m_buttons) {
        const QString text = m_localizer->compareString(toolTipKey(action));
        button->setToolTip(text);
        button->setAccessibleName(text);
    }
    m_ignoreChip->setText(QStringLiteral("  ") + m_localizer->compareString(ignoreDefaultKey) + QStringLiteral("  "));
}

CompareChromeButton* CompareToolbarView::button(CompareToolbarAction action) const
{
    const auto it = m_buttons.find(action);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CompareToolbarView::setEnabled(bool enabled, CompareToolbarAction action)
{
    if (CompareChromeButton* found = button(action))
        found->setEnabled(enabled);
}

void CompareToolbarView::setOn(bool on, CompareToolbarAction action)
{
    if (CompareChromeButton* found = button(action))
        found->setTint(on ? m_theme.accent : m_theme.textSecondary);
}

// `current` counts from zero: 2 with a total of 7 reads "3 / 7". A total below 1 gives "0"
// whatever `current` holds.
QString CompareToolbarView::counterText(std::optional<qsizetype> current, qsizetype total)
{
    if (total < 1)
        return QStringLiteral("0");
    if (!current)
        return QStringLiteral("– / %1").arg(total);
    return QStringLiteral("%1 / %2").arg(*current + 1).arg(total);
}

void CompareToolbarView::setCounter(std::optional<qsizetype> current, qsizetype total)
{
    m_countLabel->setText(counterText(current, total));
    m_countLabel->setVisible(true);
}

void CompareToolbarView::setIgnoreSummary(const QString& summary)
{
    m_ignoreChip->setText(QStringLiteral("  ") + summary + QStringLiteral("  "));
}

QString CompareToolbarView::counterTextForTesting() const
{
    return m_countLabel->text();
}

QString CompareToolbarView::ignoreChipTextForTesting() const
{
    return m_ignoreChip->text();
}

void CompareToolbarView::buttonPressed(int tag, QAbstractButton* sender)
{
    const std::optional<CompareToolbarAction> action = compareToolbarActionFromTag(tag);
    // The delegate is checked at click time, so clearing it makes later clicks do nothing.
    if (!action || !m_delegate)
        return;
    m_delegate->compareToolbar(this, *action, sender);
}

void CompareToolbarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.toolbarBackground);
    // Drawn after the background, over its last pixel row: at a height of 30 the line covers y 29
    // to 30.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), m_theme.separator);
}
