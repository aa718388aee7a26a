#pragma once

#include "CompareLocalizing.h"
#include "CompareTheme.h"

#include <CompareCore/DiffResult.h>

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompareChangeCell;
class CompareDocument;
class QLabel;
class QListView;

// The column listing every hunk of the comparison, one row per hunk: number and
// kind, the lines it covers on each side ("L3–5  ·  R3–4") and its first line.
// Choosing a row reports it through onSelectHunk; when the owner moves the
// current hunk it calls setCurrentHunk, which reports nothing back.
//
// The rows describe the last update(): the texts are worked out there, once,
// from the documents' source lines at that moment.
class CompareChangeListView final : public QWidget {
    Q_OBJECT

public:
    explicit CompareChangeListView(QWidget* parent = nullptr);
    ~CompareChangeListView() override;

    // Called with the row the user selected; never for the list's own
    // selection changes nor when the selection becomes empty.
    std::function<void(qsizetype)> onSelectHunk;

    const std::shared_ptr<CompareLocalizing>& localizer() const { return m_localizer; }
    void setLocalizer(std::shared_ptr<CompareLocalizing> localizer);
    const CompareTheme& theme() const { return m_theme; }
    void setTheme(const CompareTheme& theme);
    void applyTheme();

    void update(const DiffResult& diff, const CompareDocument& left, const CompareDocument& right);
    using QWidget::update;
    // Selects and shows the row; none or an index out of range clears the
    // selection.
    void setCurrentHunk(std::optional<qsizetype> hunk);

    // "L3–5  ·  R3–4": first and last line from 1 per side, "—" for a side the
    // hunk has no lines on.
    static QString rangeLabel(const DiffHunk& hunk);
    // The line without horizontal white space at either end.
    static QString trimmedPreview(const QString& line);

    const std::vector<DiffHunk>& hunks() const { return m_hunks; }
    const QStringList& previews() const { return m_previews; }
    const QStringList& kindLabels() const { return m_kindLabels; }
    const QStringList& rangeLabels() const { return m_rangeLabels; }
    // The badge of row `row`: "#n  kind".
    QString badgeText(qsizetype row) const;
    // The preview as a row shows it: a single space for an empty one.
    QString shownPreview(qsizetype row) const;
    std::optional<qsizetype> selectedRow() const;

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* countLabel() const { return m_countLabel; }
    QListView* tableView() const { return m_tableView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Model;

    void build();
    void applyLocalization();
    void layoutContents();
    void selectRow(std::optional<qsizetype> row);
    void selectionChanged();

    std::shared_ptr<CompareLocalizing> m_localizer;
    CompareTheme m_theme = CompareTheme::light();
    QLabel* m_titleLabel = nullptr;
    QLabel* m_countLabel = nullptr;
    QListView* m_tableView = nullptr;
    Model* m_model = nullptr;
    CompareChangeCell* m_cell = nullptr;
    std::vector<DiffHunk> m_hunks;
    QStringList m_previews;
    QStringList m_kindLabels;
    QStringList m_rangeLabels;
    bool m_isUpdatingSelection = false;
};
