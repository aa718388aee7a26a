#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

class CompletionTableView;
class QLineEdit;

// One row of the result list: run `action` when the row is chosen.
struct LanguageListEntry {
    QString title;
    QString detail;  // may be empty
    std::function<void()> action;
};

// A floating panel with a filter field over a list of results near the caret.
// Showing it takes the keyboard, into the filter field with its text selected.
// Typing in the filter keeps the rows whose title or detail contains it
// (ignoring case); the arrow and page keys move in the list from the field too;
// Return or a double click hides the panel and runs the selected row's action;
// Escape hides it and runs onCancel.
// A long list is put into the table a batch of rows per turn of the event loop
// (the first batch at once), so thousands of rows never hold the interface up;
// `entries()` and `filtered()` are complete at once, the table catches up in
// their order. Hiding the panel or a new filter drops the rows still to come.
class LanguageListPanelController : public QObject {
    Q_OBJECT
public:
    // `title` is shown as given (the caller translates it).
    explicit LanguageListPanelController(const QString& title, QWidget* parentWindow = nullptr);
    ~LanguageListPanelController() override;

    // Does nothing for no entries. `rect` is in `view`'s coordinates.
    void show(QList<LanguageListEntry> entries, const QRectF& rect, QWidget* view,
              std::function<void()> onCancel = {});
    void confirmSelection();
    void hide();
    void filterChanged();

    // Rows put into the table at once and in each later turn.
    static constexpr qsizetype rowsPerBatch = 250;

    QWidget* window() const { return m_window; }
    QLineEdit* searchField() const { return m_searchField; }
    CompletionTableView* tableView() const { return m_tableView; }
    const QList<LanguageListEntry>& entries() const { return m_entries; }
    const QList<LanguageListEntry>& filtered() const { return m_filtered; }
    // Title, four spaces and detail; the title alone without a detail.
    static QString rowText(const LanguageListEntry& entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload();
    // Puts the next batch of filtered rows into the table; schedules the one after.
    void fillBatch();

    bool m_fillScheduled = false;

    QPointer<QWidget> m_window;
    QLineEdit* m_searchField = nullptr;
    CompletionTableView* m_tableView = nullptr;
    QList<LanguageListEntry> m_entries;
    QList<LanguageListEntry> m_filtered;
    std::function<void()> m_onCancel;
};
