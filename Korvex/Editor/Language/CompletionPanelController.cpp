#include "CompletionPanelController.h"

#include "CompletionTableView.h"
#include "PanelPlacement.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/UI/DialogPresentation.h>

#include <QEvent>
#include <QVBoxLayout>

CompletionPanelController::CompletionPanelController(QWidget* parentWindow)
{
    // A popup, as completion lists are on this desktop: no frame or title; it
    // takes the keyboard while shown, and a click elsewhere closes it, which
    // counts as cancelling.
    m_window = new QWidget(parentWindow, Qt::Popup | Qt::FramelessWindowHint);
    m_window->setWindowTitle(Localization::string(QStringLiteral("補全")));
    m_window->installEventFilter(this);
    m_window->resize(380, 220);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new CompletionTableView(m_window);
    m_tableView->setObjectName(QStringLiteral("completion"));
    layout->addWidget(m_tableView);
    connect(m_tableView, &QListWidget::itemDoubleClicked, this, [this] { confirmSelection(); });
    QPointer<CompletionPanelController> weak(this);
    m_tableView->onConfirm = [weak] {
        if (weak)
            weak->confirmSelection();
    };
    m_tableView->onCancel = [weak] {
        if (weak)
            weak->cancel();
    };
}

CompletionPanelController::~CompletionPanelController()
{
    delete m_window.data();
}

QString CompletionPanelController::rowText(const LSPCompletionItem& item)
{
    return item.detail && !item.detail->isEmpty() ? item.label + QStringLiteral("    ") + *item.detail : item.label;
}

void CompletionPanelController::show(QList<LSPCompletionItem> items, const QRectF& rect, QWidget* view,
                                     std::function<void(const LSPCompletionItem&)> onSelect,
                                     std::function<void()> onCancel)
{
    if (items.isEmpty() || !m_window)
        return;
    m_items = std::move(items);
    m_onSelect = std::move(onSelect);
    m_onCancel = std::move(onCancel);
    m_returnFocus = view;
    m_tableView->clear();
    QStringList measured;
    for (const LSPCompletionItem& item : std::as_const(m_items)) {
        auto* row = new QListWidgetItem(rowText(item), m_tableView);
        row->setSizeHint(QSize(360, 22));
        // An empty detail still counts its four spaces in the width.
        measured.append(item.detail ? item.label + QStringLiteral("    ") + *item.detail : item.label);
    }
    m_tableView->setCurrentRow(0);
    m_tableView->scrollToTop();
    const QSizeF size(PanelPlacement::completionWidth(measured), PanelPlacement::completionHeight(m_items.size()));
    const QRectF anchor = PanelPlacement::toScreen(view, rect);
    const QRectF frame = PanelPlacement::completionFrame(anchor, PanelPlacement::availableArea(view, anchor), size);
    m_window->setGeometry(frame.toRect());
    Platform::keepInFront(m_window, view);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_tableView->setFocus(Qt::OtherFocusReason);
}

void CompletionPanelController::confirmSelection()
{
    const int row = m_tableView->currentRow();
    if (row < 0 || row >= m_items.size())
        return;
    const LSPCompletionItem item = m_items.at(row);
    dismiss();
    if (m_onSelect)
        m_onSelect(item);
}

void CompletionPanelController::cancel()
{
    dismiss();
    if (m_onCancel)
        m_onCancel();
}

bool CompletionPanelController::eventFilter(QObject* watched, QEvent* event)
{
    // Hidden with items still listed: closed from outside (a click elsewhere).
    if (watched == m_window && event->type() == QEvent::Hide && !m_items.isEmpty())
        cancel();
    return QObject::eventFilter(watched, event);
}

void CompletionPanelController::dismiss()
{
    // The items go first: hiding with none left is the panel's own doing.
    m_items.clear();
    if (m_window)
        m_window->hide();
    m_tableView->clear();
    if (m_returnFocus) {
        m_returnFocus->activateWindow();
        m_returnFocus->setFocus(Qt::OtherFocusReason);
    }
}
