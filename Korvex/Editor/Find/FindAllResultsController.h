#pragma once

#include <Korvex/Search/SearchResultRow.h>

#include <QWidget>

#include <functional>
#include <vector>

class FindAllTableView;
class QLabel;
class QAbstractTableModel;

// The floating "search results" panel of one editor window: one row per match
// with its line, column and the line's text with the match marked. Selecting a
// row (arrow keys included) reports onSelect; double-click, Return or Enter
// report onActivate; Escape closes. The rows are a snapshot: edits of the
// document do not change them, so whoever acts on a row must fit its range to
// the text as it is now.
class FindAllResultsController : public QWidget {
    Q_OBJECT
public:
    explicit FindAllResultsController(QWidget* parent = nullptr);
    ~FindAllResultsController() override;

    static constexpr int rowLimit = 5000;

    FindAllTableView* tableView() const { return m_tableView; }
    QLabel* statusLabel() const { return m_statusLabel; }
    const std::vector<SearchResultRow>& rows() const { return m_rows; }
    const QString& query() const { return m_query; }

    // Shows the rows of `query`; `limited` when not every match is listed.
    void setRows(std::vector<SearchResultRow> rows, const QString& query, bool limited);
    // The count line: "「query」共 N 筆結果", with the limited note when limited.
    static QString countLine(const QString& query, qsizetype count, bool limited);

    // Runs onActivate with the selected row's range.
    void activateSelection();
    // Puts the panel centred on `window`, in front, with the keyboard.
    void presentOver(QWidget* window);

    std::function<void(Platform::TextRange)> onSelect;
    std::function<void(Platform::TextRange)> onActivate;
    // Runs once, when the panel closes.
    std::function<void()> onCloseCallback;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void selectionChanged();
    std::optional<std::size_t> selectedRow() const;

    FindAllTableView* m_tableView;
    QLabel* m_statusLabel;
    QAbstractTableModel* m_model;
    std::vector<SearchResultRow> m_rows;
    QString m_query;
};
