#pragma once

#include <Korvex/Language/LSPTypes.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>

class CompletionTableView;
class QWidget;

// The keyboard-driven list of completion items below the caret, in a popup
// window: arrows move, Return or a double click choose (onSelect after the
// panel is hidden), Escape or a click outside cancel (onCancel). The panel
// takes the keyboard while it is shown and gives it back to `view` when it hides.
class CompletionPanelController : public QObject {
    Q_OBJECT
public:
    explicit CompletionPanelController(QWidget* parentWindow = nullptr);
    ~CompletionPanelController() override;

    // Does nothing for no items. `rect` is in `view`'s coordinates.
    void show(QList<LSPCompletionItem> items, const QRectF& rect, QWidget* view,
              std::function<void(const LSPCompletionItem&)> onSelect, std::function<void()> onCancel);
    void confirmSelection();
    void cancel();

    QWidget* window() const { return m_window; }
    CompletionTableView* tableView() const { return m_tableView; }
    const QList<LSPCompletionItem>& items() const { return m_items; }
    // Label, four spaces and detail; the label alone for no or an empty detail.
    static QString rowText(const LSPCompletionItem& item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dismiss();

    QPointer<QWidget> m_window;
    CompletionTableView* m_tableView = nullptr;
    QPointer<QWidget> m_returnFocus;
    QList<LSPCompletionItem> m_items;
    std::function<void(const LSPCompletionItem&)> m_onSelect;
    std::function<void()> m_onCancel;
};
