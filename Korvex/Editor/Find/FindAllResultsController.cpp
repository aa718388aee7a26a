#include "FindAllResultsController.h"

#include "FindAllTableView.h"
#include <Korvex/Editor/SystemColors.h>

#include <Korvex/Appearance/Localization.h>
#include <Platform/UI/DialogPresentation.h>

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

QFont monospaced()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    return font;
}

enum Column { LineColumn = 0, ColumnColumn = 1, PreviewColumn = 2 };

class RowsModel : public QAbstractTableModel {
public:
    explicit RowsModel(const std::vector<SearchResultRow>& rows, QObject* parent)
        : QAbstractTableModel(parent)
        , m_rows(rows)
    {
    }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || std::size_t(index.row()) >= m_rows.size())
            return {};
        const SearchResultRow& row = m_rows[std::size_t(index.row())];
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case LineColumn: return QString::number(row.line);
            case ColumnColumn: return QString::number(row.column);
            default: return row.lineText;
            }
        }
        if (role == Qt::FontRole)
            return monospaced();
        if (role == Qt::ForegroundRole && index.column() != PreviewColumn)
            return SystemColors::secondaryLabel();
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case LineColumn: return Localization::string(QStringLiteral("行"));
        case ColumnColumn: return Localization::string(QStringLiteral("欄"));
        default: return Localization::string(QStringLiteral("內容"));
        }
    }

private:
    const std::vector<SearchResultRow>& m_rows;
};

// The preview cell: the line's text, the match on a yellow background.
class PreviewDelegate : public QStyledItemDelegate {
public:
    PreviewDelegate(const std::vector<SearchResultRow>& rows, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_rows(rows)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const QString text = plain.text;
        plain.text.clear();
        plain.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        if (std::size_t(index.row()) >= m_rows.size())
            return;
        const SearchResultRow& row = m_rows[std::size_t(index.row())];
        const QRectF area = QRectF(option.rect).adjusted(4, 1, -4, -1);
        QTextLayout layout(text, monospaced());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        painter->save();
        painter->setClipRect(area);
        const qreal y = area.top() + (area.height() - line.height()) / 2;
        const Platform::TextRange match = row.matchRangeInLine;
        if (match.length > 0 && match.end() <= text.size()) {
            QColor yellow(0xFF, 0xCC, 0x00);
            yellow.setAlphaF(0.35f);
            const qreal x1 = line.cursorToX(int(match.location));
            const qreal x2 = line.cursorToX(int(match.end()));
            painter->fillRect(QRectF(area.left() + x1, y, x2 - x1, line.height()), yellow);
        }
        painter->setPen(option.palette.color(QPalette::Text));
        line.draw(painter, QPointF(area.left(), y));
        painter->restore();
    }

private:
    const std::vector<SearchResultRow>& m_rows;
};

} // namespace

FindAllResultsController::FindAllResultsController(QWidget* parent)
    : QWidget(parent, Qt::Tool)
{
    setWindowTitle(Localization::string(QStringLiteral("搜尋結果")));
    resize(760, 440);
    m_statusLabel = new QLabel(this);
    QFont small = m_statusLabel->font();
    small.setPixelSize(11);
    m_statusLabel->setFont(small);
    QPalette palette = m_statusLabel->palette();
    palette.setColor(QPalette::WindowText, SystemColors::secondaryLabel());
    m_statusLabel->setPalette(palette);

    m_tableView = new FindAllTableView(this);
    auto* model = new RowsModel(m_rows, this);
    m_model = model;
    m_tableView->setModel(model);
    m_tableView->setItemDelegateForColumn(PreviewColumn, new PreviewDelegate(m_rows, this));
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setShowGrid(false);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(20);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tableView->horizontalHeader()->resizeSection(LineColumn, 62);
    m_tableView->horizontalHeader()->resizeSection(ColumnColumn, 54);
    m_tableView->horizontalHeader()->resizeSection(PreviewColumn, 600);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    layout->addWidget(m_statusLabel);
    layout->addWidget(m_tableView, 1);

    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChanged(); });
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { activateSelection(); });
    QPointer<FindAllResultsController> weak(this);
    m_tableView->onActivate = [weak] {
        if (weak)
            weak->activateSelection();
    };
    m_tableView->onEscape = [weak] {
        if (weak)
            weak->close();
    };
}

FindAllResultsController::~FindAllResultsController() = default;

QString FindAllResultsController::countLine(const QString& query, qsizetype count, bool limited)
{
    QString line = Localization::format(QStringLiteral("「%@」共 %d 筆結果"), {query, count});
    if (limited)
        line += QStringLiteral("   \u00B7   ") + Localization::string(QStringLiteral("結果過多，僅顯示前 5000 筆"));
    return line;
}

void FindAllResultsController::setRows(std::vector<SearchResultRow> rows, const QString& query, bool limited)
{
    m_rows = std::move(rows);
    m_query = query;
    static_cast<RowsModel*>(m_model)->reload();
    setWindowTitle(Localization::string(QStringLiteral("搜尋結果")));
    m_statusLabel->setText(countLine(query, qsizetype(m_rows.size()), limited));
}

std::optional<std::size_t> FindAllResultsController::selectedRow() const
{
    const QModelIndexList selected = m_tableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    const auto row = std::size_t(selected.first().row());
    if (row >= m_rows.size())
        return std::nullopt;
    return row;
}

void FindAllResultsController::selectionChanged()
{
    if (const auto row = selectedRow(); row && onSelect)
        onSelect(m_rows[*row].range);
}

void FindAllResultsController::activateSelection()
{
    if (const auto row = selectedRow(); row && onActivate)
        onActivate(m_rows[*row].range);
}

void FindAllResultsController::presentOver(QWidget* window)
{
    if (window) {
        const QRect frame = window->frameGeometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    Platform::keepInFront(this, window);
    show();
    raise();
    activateWindow();
    m_tableView->setFocus();
}

void FindAllResultsController::closeEvent(QCloseEvent* event)
{
    auto callback = std::exchange(onCloseCallback, nullptr);
    if (callback)
        callback();
    QWidget::closeEvent(event);
}
