#include "CompareFindBar.h"

#include "CompareChromeFont.h"
#include "CompareFindBarDelegate.h"
#include "CompareSymbolButton.h"
#include "DefaultCompareLocalization.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace {

bool isReturn(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

const QString placeholderKey = QStringLiteral("搜尋");
const QString caseKey = QStringLiteral("區分大小寫");
const QString wordKey = QStringLiteral("全字比對");
const QString previousKey = QStringLiteral("上一個結果");
const QString nextKey = QStringLiteral("下一個結果");
const QString closeKey = QStringLiteral("關閉搜尋");

} // namespace

CompareFindBar::CompareFindBar(QWidget* parent)
    : QWidget(parent), m_localizer(DefaultCompareLocalization::shared())
{
    build();
    applyLocalization();
    applyTheme();
}

void CompareFindBar::build()
{
    m_field = new QLineEdit;
    m_field->setMinimumWidth(180);
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_field->setPlaceholderText(placeholderKey);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textEdited, this, [this] { reportQueryChange(); });

    const auto makeToggle = [this](const QString& title, const QString& toolTip) {
        auto* button = new QToolButton;
        button->setText(title);
        button->setToolTip(toolTip);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(compareSystemFont(11, QFont::DemiBold));
        button->setFixedSize(24, 22);
        connect(button, &QToolButton::clicked, this, [this] { optionsChanged(); });
        return button;
    };
    m_caseButton = makeToggle(QStringLiteral("Aa"), caseKey);
    m_wordButton = makeToggle(QStringLiteral("ab|"), wordKey);

    m_resultLabel = new QLabel;
    m_resultLabel->setFont(compareSystemFont(10.5, QFont::Normal));
    m_resultLabel->setAlignment(Qt::AlignCenter);
    m_resultLabel->setFixedWidth(72);

    const auto makeIcon = [this](const QString& symbol, const QString& key, void (CompareFindBarDelegate::*call)(CompareFindBar*)) {
        auto* button = new CompareSymbolButton(symbol);
        button->setToolTip(key);
        // The description read by assistive tools stays the fixed text.
        button->setAccessibleName(key);
        button->setFixedSize(24, 22);
        connect(button, &QAbstractButton::clicked, this, [this, call] {
            if (m_delegate)
                (m_delegate->*call)(this);
        });
        return button;
    };
    m_previousButton = makeIcon(QStringLiteral("chevron.up"), previousKey,
                                &CompareFindBarDelegate::compareFindBarDidRequestPrevious);
    m_nextButton = makeIcon(QStringLiteral("chevron.down"), nextKey, &CompareFindBarDelegate::compareFindBarDidRequestNext);
    m_closeButton = makeIcon(QStringLiteral("xmark"), closeKey, &CompareFindBarDelegate::compareFindBarDidRequestClose);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 3, 10, 3);
    layout->setSpacing(4);
    for (QWidget* item : std::initializer_list<QWidget*>{m_field, m_caseButton, m_wordButton, m_resultLabel,
                                                         m_previousButton, m_nextButton, m_closeButton})
        layout->addWidget(item, item == m_field ? 1 : 0, Qt::AlignVCenter);
}

void CompareFindBar::setTheme(const CompareTheme& theme)
{
    m_theme = theme;
    applyTheme();
}

void CompareFindBar::setLocalizer(std::shared_ptr<CompareLocalizing> localizer)
{
    m_localizer = localizer ? std::move(localizer) : DefaultCompareLocalization::shared();
    applyLocalization();
}

void CompareFindBar::applyLocalization()
{
    m_field->setPlaceholderText(m_localizer->compareString(placeholderKey));
    m_caseButton->setToolTip(m_localizer->compareString(caseKey));
    m_wordButton->setToolTip(m_localizer->compareString(wordKey));
    m_previousButton->setToolTip(m_localizer->compareString(previousKey));
    m_nextButton->setToolTip(m_localizer->compareString(nextKey));
    m_closeButton->setToolTip(m_localizer->compareString(closeKey));
    m_resultLabel->setText(QStringLiteral("0 / 0"));
}

void CompareFindBar::applyTheme()
{
    // The field follows the theme as a whole, so that a dark theme does not
    // show light text on the style's light field.
    QPalette field = m_field->palette();
    field.setColor(QPalette::Text, m_theme.textPrimary);
    field.setColor(QPalette::Base, m_theme.editorBackground);
    field.setColor(QPalette::PlaceholderText, m_theme.textSecondary);
    field.setColor(QPalette::Highlight, m_theme.selectionBackground);
    field.setColor(QPalette::HighlightedText, m_theme.editorText);
    m_field->setPalette(field);

    QPalette result = m_resultLabel->palette();
    result.setColor(QPalette::WindowText, m_theme.textSecondary);
    m_resultLabel->setPalette(result);
    for (CompareSymbolButton* button : {m_previousButton, m_nextButton, m_closeButton})
        button->setTint(m_theme.textSecondary);
    updateToggleAppearance();
    update();
}

void CompareFindBar::updateToggleAppearance()
{
    for (QToolButton* toggle : {m_caseButton, m_wordButton}) {
        const QColor color = toggle->isChecked() ? m_theme.accent : m_theme.textSecondary;
        toggle->setStyleSheet(
            QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }").arg(color.name()));
    }
}

QString CompareFindBar::query() const
{
    return m_field->text();
}

bool CompareFindBar::caseSensitive() const
{
    return m_caseButton->isChecked();
}

bool CompareFindBar::wholeWord() const
{
    return m_wordButton->isChecked();
}

void CompareFindBar::setState(const QString& query, bool caseSensitive, bool wholeWord, const QString& result)
{
    m_isUpdating = true;
    if (m_field->text() != query)
        m_field->setText(query);
    m_caseButton->setChecked(caseSensitive);
    m_wordButton->setChecked(wholeWord);
    m_resultLabel->setText(result);
    m_isUpdating = false;
    updateToggleAppearance();
}

void CompareFindBar::setResult(const QString& result)
{
    m_resultLabel->setText(result);
}

void CompareFindBar::focusField()
{
    if (!window() || !window()->isVisible())
        return;
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->selectAll();
}

void CompareFindBar::optionsChanged()
{
    updateToggleAppearance();
    reportQueryChange();
}

void CompareFindBar::reportQueryChange()
{
    if (!m_isUpdating && m_delegate)
        m_delegate->compareFindBarDidChangeQuery(this);
}

bool CompareFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field)
        return QWidget::eventFilter(watched, event);
    // Claim the keys before any shortcut of the window can take them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isReturn(key->key()) || key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (isReturn(key->key())) {
        if (m_delegate) {
            if (key->modifiers() & Qt::ShiftModifier)
                m_delegate->compareFindBarDidRequestPrevious(this);
            else
                m_delegate->compareFindBarDidRequestNext(this);
        }
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        if (m_delegate)
            m_delegate->compareFindBarDidRequestClose(this);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CompareFindBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.headerBackground);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), m_theme.separator);
}
