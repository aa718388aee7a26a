#include "FindBarView.h"

#include <Korvex/Editor/SystemColors.h>

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Search/FindHistoryStore.h>
#include <Platform/Foundation/Geometry.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

QToolButton* makeIconButton(QWidget* parent, const QString& iconName, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The icon set is built into the application; without it the tool tip remains.
    const QString path = QStringLiteral(":/korvex/tabler/outline/%1.svg").arg(iconName);
    if (QFile::exists(path))
        button->setIcon(QIcon(path));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QCheckBox* makeCheckbox(QWidget* parent, const QString& title, const QString& toolTip, bool on)
{
    auto* box = new QCheckBox(title, parent);
    QFont font = box->font();
    font.setPixelSize(10);
    box->setFont(font);
    box->setToolTip(toolTip);
    box->setChecked(on);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

enum OptionsMenuIndex { WholeWordItem = 0, InSelectionItem = 1, MultiLineItem = 2, PreserveCaseItem = 3 };

} // namespace

FindBarView::FindBarView(QWidget* parent)
    : QWidget(parent)
{
    auto& defaults = Platform::UserDefaults::standard();
    m_wholeWordEnabled = defaults.boolValue(wholeWordKey);
    m_inSelectionEnabled = defaults.boolValue(inSelectionKey);
    m_multiLineEnabled = defaults.boolValue(multiLineKey);
    m_preserveCaseEnabled = defaults.boolValue(preserveCaseKey);

    m_searchField = new QLineEdit(this);
    m_replaceField = new QLineEdit(this);
    m_previousButton = makeIconButton(this, QStringLiteral("chevron-up"), Localization::string(QStringLiteral("上一個")));
    m_nextButton = makeIconButton(this, QStringLiteral("chevron-down"), Localization::string(QStringLiteral("下一個")));
    m_replaceButton = makeIconButton(this, QStringLiteral("replace"), Localization::string(QStringLiteral("取代")));
    m_replaceAllButton = makeIconButton(this, QStringLiteral("stack-2"), Localization::string(QStringLiteral("全部取代")));
    m_closeButton = makeIconButton(this, QStringLiteral("x"), Localization::string(QStringLiteral("關閉")));
    m_caseButton = makeCheckbox(this, QStringLiteral("Aa"), Localization::string(QStringLiteral("區分大小寫")), defaults.boolValue(caseSensitiveKey));
    m_regexButton = makeCheckbox(this, QStringLiteral(".*"), Localization::string(QStringLiteral("使用正規表示式")), defaults.boolValue(regexKey));
    m_highlightAllButton
        = makeCheckbox(this, Localization::string(QStringLiteral("全部")), Localization::string(QStringLiteral("醒目顯示所有符合項目")), defaults.boolValue(highlightAllKey));
    m_optionsButton = makeIconButton(this, QStringLiteral("adjustments-horizontal"), Localization::string(QStringLiteral("搜尋選項")));
    m_findAllButton = makeIconButton(this, QStringLiteral("list"), Localization::string(QStringLiteral("列出所有結果…")));
    m_optionsMenu = new QMenu(this);
    m_recentMenu = new QMenu(this);
    m_cancelButton = makeIconButton(this, QStringLiteral("player-stop"), Localization::string(QStringLiteral("取消搜尋")));
    m_countLabel = new QLabel(this);
    m_incrementalTimer = new QTimer(this);
    setup();
}

void FindBarView::setup()
{
    QFont fieldFont = m_searchField->font();
    fieldFont.setPixelSize(12);
    m_searchField->setFont(fieldFont);
    m_searchField->setPlaceholderText(Localization::string(QStringLiteral("尋找")));
    m_searchField->setAccessibleName(Localization::string(QStringLiteral("尋找")));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->installEventFilter(this);
    m_replaceField->setFont(fieldFont);
    m_replaceField->setPlaceholderText(Localization::string(QStringLiteral("取代為")));
    m_replaceField->setAccessibleName(Localization::string(QStringLiteral("取代為")));
    m_replaceField->installEventFilter(this);
    m_replaceField->hide();
    m_replaceButton->hide();
    m_replaceAllButton->hide();
    m_cancelButton->hide();

    // Typing asks for a debounced recount at once and, after a short pause, for
    // the field's own search, as a search field does while the user types.
    m_incrementalTimer->setSingleShot(true);
    m_incrementalTimer->setInterval(incrementalDelayMs);
    connect(m_incrementalTimer, &QTimer::timeout, this, [this] { call(onIncrementalFind); });
    connect(m_searchField, &QLineEdit::textChanged, this, [this] { call(onQueryChanged); });
    connect(m_searchField, &QLineEdit::textEdited, this, [this] { m_incrementalTimer->start(); });
    connect(m_replaceField, &QLineEdit::textChanged, this, [this] { call(onQueryChanged); });

    connect(m_previousButton, &QToolButton::clicked, this, [this] { call(onPrevious); });
    connect(m_nextButton, &QToolButton::clicked, this, [this] { call(onNext); });
    connect(m_replaceButton, &QToolButton::clicked, this, [this] { call(onReplace); });
    connect(m_replaceAllButton, &QToolButton::clicked, this, [this] { call(onReplaceAll); });
    connect(m_closeButton, &QToolButton::clicked, this, [this] { call(onClose); });
    connect(m_cancelButton, &QToolButton::clicked, this, [this] { call(onCancelSearch); });
    connect(m_findAllButton, &QToolButton::clicked, this, [this] { call(onFindAll); });
    connect(m_optionsButton, &QToolButton::clicked, this, [this] { showOptionsMenu(); });
    for (QCheckBox* box : {m_caseButton, m_regexButton, m_highlightAllButton})
        connect(box, &QCheckBox::toggled, this, [this] { optionChanged(); });

    QFont countFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    countFont.setPixelSize(10);
    m_countLabel->setFont(countFont);
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = m_countLabel->palette();
    palette.setColor(QPalette::WindowText, SystemColors::secondaryLabel());
    m_countLabel->setPalette(palette);

    buildOptionsMenu();
    refreshHistory();
    updateOptionsMenuState();
    updateCountLabel();
}

void FindBarView::buildOptionsMenu()
{
    auto addCheckable = [this](const QString& title, void (FindBarView::*action)()) {
        QAction* item = m_optionsMenu->addAction(title);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, action] { (this->*action)(); });
    };
    addCheckable(Localization::string(QStringLiteral("全字比對")), &FindBarView::toggleWholeWord);
    addCheckable(Localization::string(QStringLiteral("僅在選取範圍")), &FindBarView::toggleInSelection);
    addCheckable(Localization::string(QStringLiteral("多行模式（Regex）")), &FindBarView::toggleMultiLine);
    addCheckable(Localization::string(QStringLiteral("保留大小寫")), &FindBarView::togglePreserveCase);
    m_optionsMenu->addSeparator();
    connect(m_optionsMenu->addAction(Localization::string(QStringLiteral("列出所有結果…"))), &QAction::triggered, this, [this] { call(onFindAll); });
    m_recentMenu->setTitle(Localization::string(QStringLiteral("最近搜尋")));
    m_optionsMenu->addMenu(m_recentMenu);
    m_optionsMenu->addSeparator();
    connect(m_optionsMenu->addAction(Localization::string(QStringLiteral("清除搜尋歷史"))), &QAction::triggered, this, [this] { clearHistory(); });
    // The boxes a narrow bar hides, last so that the items above keep their places.
    m_foldedItems.append(m_optionsMenu->addSeparator());
    for (QCheckBox* box : {m_caseButton, m_regexButton, m_highlightAllButton}) {
        QAction* item = m_optionsMenu->addAction(box->toolTip());
        item->setCheckable(true);
        connect(item, &QAction::triggered, box, &QCheckBox::toggle);
        m_foldedItems.append(item);
    }
    for (QAction* item : std::as_const(m_foldedItems))
        item->setVisible(false);
}

void FindBarView::call(const std::function<void()>& callback)
{
    if (callback)
        callback();
}

FindInputs FindBarView::inputs() const
{
    FindInputs inputs;
    inputs.query = m_searchField->text();
    inputs.replacement = m_replaceField->text();
    inputs.caseSensitive = m_caseButton->isChecked();
    inputs.regex = m_regexButton->isChecked();
    inputs.highlightAll = m_highlightAllButton->isChecked();
    inputs.wholeWord = m_wholeWordEnabled;
    inputs.inSelection = m_inSelectionEnabled;
    inputs.multiLine = m_multiLineEnabled;
    inputs.preserveCase = m_preserveCaseEnabled;
    return inputs;
}

void FindBarView::setReplaceMode(bool replaceMode)
{
    m_replaceMode = replaceMode;
    m_replaceField->setVisible(replaceMode);
    m_replaceButton->setVisible(replaceMode);
    m_replaceAllButton->setVisible(replaceMode);
    layoutControls();
}

void FindBarView::showStatus(const FindStatus& status)
{
    m_status = status;
    m_cancelButton->setVisible(status.isSearching);
    updateCountLabel();
}

FindBarView::CountLabel FindBarView::countLabel(const FindStatus& status)
{
    const QString truncatedTip = status.truncated ? Localization::string(QStringLiteral("結果過多，僅顯示前 20000 筆")) : QString();
    if (status.cancelledNotice)
        return {Localization::string(QStringLiteral("已取消")), false, {}};
    if (status.searchError)
        return {Localization::string(QStringLiteral("Regex 錯誤")), true, *status.searchError};
    if (status.isSearching)
        return {Localization::string(QStringLiteral("搜尋中…")), false, {}};
    if (status.totalMatches > 0) {
        QString text = QStringLiteral("%1/%2").arg(status.currentMatch).arg(status.totalMatches);
        if (status.truncated)
            text += u'+';
        return {text, false, truncatedTip};
    }
    return {QStringLiteral("0"), false, truncatedTip};
}

void FindBarView::updateCountLabel()
{
    const CountLabel label = countLabel(m_status);
    const double oldWidth = countLabelWidth();
    m_countLabel->setText(label.text);
    if (countLabelWidth() != oldWidth)
        layoutControls();
    m_countLabel->setToolTip(label.toolTip);
    QPalette palette = m_countLabel->palette();
    palette.setColor(QPalette::WindowText, label.isError ? QColor(0xFF, 0x3B, 0x30) : SystemColors::secondaryLabel());
    m_countLabel->setPalette(palette);
}

void FindBarView::refreshHistory()
{
    m_recentMenu->clear();
    const QStringList entries = FindHistoryStore::entries();
    if (entries.isEmpty()) {
        m_recentMenu->addAction(Localization::string(QStringLiteral("沒有最近搜尋")))->setEnabled(false);
        return;
    }
    for (const QString& entry : entries) {
        QAction* item = m_recentMenu->addAction(entry);
        connect(item, &QAction::triggered, this, [this, entry] { selectHistory(entry); });
    }
}

void FindBarView::selectHistory(const QString& entry)
{
    {
        const QSignalBlocker blocker(m_searchField);
        m_searchField->setText(entry);
    }
    call(onQueryChanged);
    call(onNext);
}

void FindBarView::clearHistory()
{
    Platform::UserDefaults::standard().removeObject(FindHistoryStore::defaultsKey);
    refreshHistory();
}

void FindBarView::updateOptionsMenuState()
{
    const QList<QAction*> items = m_optionsMenu->actions();
    items[WholeWordItem]->setChecked(m_wholeWordEnabled);
    items[InSelectionItem]->setChecked(m_inSelectionEnabled);
    items[MultiLineItem]->setChecked(m_multiLineEnabled);
    items[MultiLineItem]->setEnabled(m_regexButton->isChecked());
    items[PreserveCaseItem]->setChecked(m_preserveCaseEnabled);
    if (m_foldedItems.size() == 4) {
        m_foldedItems[1]->setChecked(m_caseButton->isChecked());
        m_foldedItems[2]->setChecked(m_regexButton->isChecked());
        m_foldedItems[3]->setChecked(m_highlightAllButton->isChecked());
    }
}

void FindBarView::optionChanged()
{
    auto& defaults = Platform::UserDefaults::standard();
    defaults.setBool(caseSensitiveKey, m_caseButton->isChecked());
    defaults.setBool(regexKey, m_regexButton->isChecked());
    defaults.setBool(highlightAllKey, m_highlightAllButton->isChecked());
    updateOptionsMenuState();
    call(onQueryChanged);
}

void FindBarView::toggleWholeWord()
{
    m_wholeWordEnabled = !m_wholeWordEnabled;
    Platform::UserDefaults::standard().setBool(wholeWordKey, m_wholeWordEnabled);
    updateOptionsMenuState();
    call(onQueryChanged);
}

void FindBarView::toggleMultiLine()
{
    if (!m_regexButton->isChecked()) {
        QApplication::beep();
        updateOptionsMenuState();
        return;
    }
    m_multiLineEnabled = !m_multiLineEnabled;
    Platform::UserDefaults::standard().setBool(multiLineKey, m_multiLineEnabled);
    updateOptionsMenuState();
    call(onQueryChanged);
}

void FindBarView::togglePreserveCase()
{
    m_preserveCaseEnabled = !m_preserveCaseEnabled;
    Platform::UserDefaults::standard().setBool(preserveCaseKey, m_preserveCaseEnabled);
    // Only replacing reads it: nothing to search again.
    updateOptionsMenuState();
}

void FindBarView::toggleInSelection()
{
    const bool on = !m_inSelectionEnabled;
    if (on && (!canSearchInSelection || !canSearchInSelection())) {
        QApplication::beep();
        updateOptionsMenuState();
        return;
    }
    m_inSelectionEnabled = on;
    Platform::UserDefaults::standard().setBool(inSelectionKey, on);
    if (onInSelectionChanged)
        onInSelectionChanged(on);
    updateOptionsMenuState();
    call(onQueryChanged);
}

void FindBarView::setInSelectionEnabled(bool enabled)
{
    m_inSelectionEnabled = enabled;
    Platform::UserDefaults::standard().setBool(inSelectionKey, enabled);
    updateOptionsMenuState();
}

void FindBarView::showOptionsMenu()
{
    updateOptionsMenuState();
    refreshHistory();
    m_optionsMenu->popup(m_optionsButton->mapToGlobal(QPoint(0, m_optionsButton->height() + 2)));
}

bool FindBarView::doCommand(QLineEdit* field, FieldCommand command, bool shiftHeld)
{
    if (field != m_searchField && field != m_replaceField)
        return false;
    if (command == FieldCommand::Cancel) {
        call(m_status.isSearching ? onCancelSearch : onClose);
        return true;
    }
    if (field == m_searchField)
        m_incrementalTimer->stop();
    if (shiftHeld)
        call(onPrevious);
    else if (field == m_replaceField)
        call(onReplace);
    else
        call(onNext);
    return true;
}

bool FindBarView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_searchField || watched == m_replaceField)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
        auto* field = static_cast<QLineEdit*>(watched);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return doCommand(field, FieldCommand::InsertNewline, shift);
        if (key->key() == Qt::Key_Escape)
            return doCommand(field, FieldCommand::Cancel, shift);
    }
    return QWidget::eventFilter(watched, event);
}

void FindBarView::layoutControls()
{
    const double w = width();
    // Frames below count y from the bar's bottom edge.
    auto place = [this](QWidget* view, double x, double y, double width, double height) {
        view->setGeometry(Platform::toTopLeftOrigin(QRectF(x, y, width, height), barHeight).toRect());
    };
    place(m_closeButton, w - 30, 6, 24, 24);
    place(m_nextButton, w - 58, 6, 24, 24);
    place(m_previousButton, w - 84, 6, 24, 24);
    place(m_cancelButton, w - 106, 6, 20, 24);
    // The label keeps its right edge and grows to the left over what a longer
    // message needs ("Regex Error" in English), the fields giving way.
    const double countWidth = countLabelWidth();
    const double grown = countWidth - 58;
    place(m_countLabel, w - 108 - countWidth, 9, countWidth, 20);
    if (m_replaceMode) {
        place(m_replaceAllButton, w - 194 - grown, 6, 24, 24);
        place(m_replaceButton, w - 220 - grown, 6, 24, 24);
    }

    // The fields end 8 points before the first control on the right. When they
    // get too narrow beside the controls on the left, those give way (the
    // options menu offers them) rather than the fields lying under the right ones.
    const double fieldsEnd = m_replaceMode ? w - 228 - grown : w - 174 - grown;
    constexpr double standardStart = 196;
    constexpr double foldedStart = 44;
    const double narrowest = m_replaceMode ? 2 * minimumFieldWidth + 6 : minimumFieldWidth;
    m_folded = fieldsEnd - standardStart < narrowest;
    for (QWidget* box : {static_cast<QWidget*>(m_caseButton), static_cast<QWidget*>(m_regexButton),
                         static_cast<QWidget*>(m_highlightAllButton), static_cast<QWidget*>(m_findAllButton)})
        box->setVisible(!m_folded);
    for (QAction* item : std::as_const(m_foldedItems))
        item->setVisible(m_folded);
    place(m_caseButton, 8, 10, 34, 16);
    place(m_regexButton, 46, 10, 34, 16);
    place(m_highlightAllButton, 84, 10, 44, 16);
    place(m_optionsButton, m_folded ? 8 : 132, 6, 28, 24);
    place(m_findAllButton, 160, 6, 28, 24);
    const double start = m_folded ? foldedStart : standardStart;
    const double room = std::max(fieldsEnd - start, 0.0);
    if (m_replaceMode) {
        // 170 and the rest while both fit; then both narrower alike.
        const double search = room >= 170 + 6 + 80 ? 170 : std::max((room - 6) / 2, 0.0);
        place(m_searchField, start, 6, search, 24);
        place(m_replaceField, start + search + 6, 6, std::max(room - search - 6, 0.0), 24);
    } else {
        place(m_searchField, start, 6, room, 24);
    }
}

double FindBarView::countLabelWidth() const
{
    return std::max(58.0, std::ceil(QFontMetricsF(m_countLabel->font()).horizontalAdvance(m_countLabel->text())) + 2);
}

void FindBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void FindBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette().color(QPalette::Mid));
}
