#include "LanguageListPanelController.h"

#include "CompletionTableView.h"
#include "PanelPlacement.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/UI/DialogPresentation.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

LanguageListPanelController::LanguageListPanelController(const QString& title, QWidget* parentWindow)
{
    m_window = new QWidget(parentWindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_window->setWindowTitle(title);
    m_window->resize(520, 320);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    m_searchField = new QLineEdit(m_window);
    m_searchField->setPlaceholderText(Localization::string(QStringLiteral("篩選…")));
    m_searchField->setFixedHeight(26);
    layout->addWidget(m_searchField);
    m_tableView = new CompletionTableView(m_window);
    m_tableView->setObjectName(QStringLiteral("language-result"));
    layout->addWidget(m_tableView);
    m_searchField->installEventFilter(this);
    connect(m_searchField, &QLineEdit::textChanged, this, [this] { filterChanged(); });
    connect(m_tableView, &QListWidget::itemDoubleClicked, this, [this] { confirmSelection(); });
    // Return in the filter field chooses the selected row, as in the list.
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { confirmSelection(); });
    QPointer<LanguageListPanelController> weak(this);
    m_tableView->onConfirm = [weak] {
        if (weak)
            weak->confirmSelection();
    };
    m_tableView->onCancel = [weak] {
        if (!weak)
            return;
        weak->hide();
        if (weak->m_onCancel)
            weak->m_onCancel();
    };
}

LanguageListPanelController::~LanguageListPanelController()
{
    delete m_window.data();
}

QString LanguageListPanelController::rowText(const LanguageListEntry& entry)
{
    return entry.detail.isEmpty() ? entry.title : entry.title + QStringLiteral("    ") + entry.detail;
}

void LanguageListPanelController::show(QList<LanguageListEntry> entries, const QRectF& rect, QWidget* view,
                                       std::function<void()> onCancel)
{
    if (entries.isEmpty() || !m_window)
        return;
    m_entries = std::move(entries);
    m_filtered = m_entries;
    m_onCancel = std::move(onCancel);
    {
        const QSignalBlocker blocker(m_searchField);
        m_searchField->clear();
    }
    reload();
    m_tableView->setCurrentRow(0);
    m_tableView->scrollToTop();
    const QRectF anchor = PanelPlacement::toScreen(view, rect);
    const QRectF frame = PanelPlacement::listFrame(anchor, PanelPlacement::availableArea(view, anchor));
    m_window->setGeometry(frame.toRect());
    Platform::keepInFront(m_window, view);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_searchField->setFocus(Qt::OtherFocusReason);
    m_searchField->selectAll();
}

bool LanguageListPanelController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_searchField || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // The filter field has the keyboard: the keys that move in or leave the
    // list are the list's (Return is the field's own returnPressed).
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        QCoreApplication::sendEvent(m_tableView, event);
        return true;
    default:
        return false;
    }
}

void LanguageListPanelController::filterChanged()
{
    QString query = m_searchField->text();
    // Spaces and tabs only: a line break typed into the filter is kept.
    while (!query.isEmpty() && (query.front() == u' ' || query.front() == u'\t'))
        query.remove(0, 1);
    while (!query.isEmpty() && (query.back() == u' ' || query.back() == u'\t'))
        query.chop(1);
    m_filtered.clear();
    for (const LanguageListEntry& entry : std::as_const(m_entries)) {
        if (query.isEmpty() || entry.title.contains(query, Qt::CaseInsensitive)
            || entry.detail.contains(query, Qt::CaseInsensitive))
            m_filtered.append(entry);
    }
    reload();
    if (!m_filtered.isEmpty())
        m_tableView->setCurrentRow(0);
}

void LanguageListPanelController::confirmSelection()
{
    const int row = m_tableView->currentRow();
    if (row < 0 || row >= m_filtered.size())
        return;
    const std::function<void()> action = m_filtered.at(row).action;
    hide();
    if (action)
        action();
}

void LanguageListPanelController::hide()
{
    if (m_window)
        m_window->hide();
    m_entries.clear();
    m_filtered.clear();
    reload();
}

void LanguageListPanelController::reload()
{
    m_tableView->clear();
    fillBatch();
}

void LanguageListPanelController::fillBatch()
{
    const qsizetype from = m_tableView->count();
    const qsizetype to = std::min(m_filtered.size(), from + rowsPerBatch);
    for (qsizetype row = from; row < to; ++row) {
        auto* item = new QListWidgetItem(rowText(m_filtered.at(row)), m_tableView);
        item->setSizeHint(QSize(480, 22));
    }
    if (to >= m_filtered.size() || m_fillScheduled)
        return;
    m_fillScheduled = true;
    // A zero timer runs after the input and paint events already queued.
    QTimer::singleShot(0, this, [this] {
        m_fillScheduled = false;
        if (m_tableView->count() < m_filtered.size())
            fillBatch();
    });
}
