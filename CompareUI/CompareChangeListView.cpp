/*
 * Keeps the hunks of a comparison and, in step with them, three lists of ready-made row texts; the
 * model hands these out by row and the delegate draws them. update() rebuilds the lists, then
 * resets the model so that the view asks again. A user's choice reaches onSelectHunk through
 * selectionChanged(), while changes the list makes itself run under m_isUpdatingSelection, which
 * silences that path. layoutContents() places the children without a Qt layout, so a change of
 * label text or size has to call it.
 */
#include "CompareChangeListView.h"

#include "CompareChangeCell.h"
#include "CompareChromeFont.h"
#include "DefaultCompareLocalization.h"

#include <CompareCore/CompareDocument.h>

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QPainter>

namespace {

constexpr int listTop = 28;

// Covers no-break and other Unicode spaces besides tab, but not line breaks. Testing single UTF-16
// units is enough, as every space separator lies below U+10000.
bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Gives the key for compareString(), not the text shown. An equal hunk has no key, and update()
// then leaves its label empty without asking the localizer.
QString kindKey(DiffKind kind)
{
    switch (kind) {
    case DiffKind::insert:
        return QStringLiteral("新增項目");
    case DiffKind::delete_:
        return QStringLiteral("移除項目");
    case DiffKind::replace:
        return QStringLiteral("修改項目");
    case DiffKind::equal:
        break;
    }
    return {};
}

QString sideRange(QChar side, const IndexRange& lines)
{
    if (lines.isEmpty())
        return QStringLiteral("—");
    return QStringLiteral("%1%2–%3").arg(side).arg(lines.lowerBound + 1).arg(lines.upperBound);
}

QString sourceLine(const CompareDocument& document, std::optional<qsizetype> line)
{
    return line ? document.sourceLines().value(*line) : QString();
}

} // namespace

// The rows' texts for the list view, read from the owning list.
class CompareChangeListView::Model final : public QAbstractListModel {
public:
    explicit Model(const CompareChangeListView& list) : m_list(list) {}

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(m_list.m_hunks.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // update() appends one entry per hunk to each text list, so a row below rowCount() is a
        // valid index for at() below.
        if (!index.isValid() || index.row() >= rowCount({}))
            return {};
        switch (role) {
        case CompareChangeCell::BadgeRole:
            return m_list.badgeText(index.row());
        case CompareChangeCell::RangesRole:
            return m_list.m_rangeLabels.at(index.row());
        case CompareChangeCell::PreviewRole:
            return m_list.shownPreview(index.row());
        default:
            return {};
        }
    }

    // The view drops its selection on a reset, so update() reads the selected row before calling
    // this.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const CompareChangeListView& m_list;
};

CompareChangeListView::CompareChangeListView(QWidget* parent)
    : QWidget(parent), m_localizer(DefaultCompareLocalization::shared())
{
    build();
    applyLocalization();
    applyTheme();
}

CompareChangeListView::~CompareChangeListView() = default;

void CompareChangeListView::build()
{
    m_titleLabel = new QLabel(this);
    m_titleLabel->setFont(compareSystemFont(11, QFont::DemiBold));
    m_countLabel = new QLabel(QStringLiteral("0"), this);
    m_countLabel->setFont(compareSystemFont(10, QFont::Normal));
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_model = new Model(*this);
    m_model->setParent(this);
    m_cell = new CompareChangeCell(this);
    m_tableView = new QListView(this);
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegate(m_cell);
    m_tableView->setUniformItemSizes(true);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setSpacing(0);
    m_tableView->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_tableView->viewport()->setAutoFillBackground(false);
    m_tableView->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChanged(); });
    layoutContents();
}

void CompareChangeListView::setLocalizer(std::shared_ptr<CompareLocalizing> localizer)
{
    // A null localizer falls back to the shared one. Only the title changes here; rows keep the
    // kind labels of the last update().
    m_localizer = localizer ? std::move(localizer) : DefaultCompareLocalization::shared();
    applyLocalization();
}

void CompareChangeListView::applyLocalization()
{
    m_titleLabel->setText(m_localizer->compareString(QStringLiteral("變更清單")));
    layoutContents();
}

void CompareChangeListView::setTheme(const CompareTheme& theme)
{
    m_theme = theme;
    applyTheme();
}

void CompareChangeListView::applyTheme()
{
    for (QLabel* label : {m_titleLabel, m_countLabel}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, m_theme.textSecondary);
        label->setPalette(palette);
    }
    // The delegate holds its own copy of the theme and is no widget, so the viewport has to be
    // told to repaint.
    m_cell->theme = m_theme;
    m_tableView->viewport()->update();
    update();
}

QString CompareChangeListView::rangeLabel(const DiffHunk& hunk)
{
    return sideRange(u'L', hunk.leftLines) + QStringLiteral("  ·  ") + sideRange(u'R', hunk.rightLines);
}

QString CompareChangeListView::trimmedPreview(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isHorizontalSpace(line.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

void CompareChangeListView::update(const DiffResult& diff, const CompareDocument& left, const CompareDocument& right)
{
    // Kept by row number, not by content: with row 4 selected and only 3 hunks in the new result,
    // nothing is selected afterwards.
    const std::optional<qsizetype> previous = selectedRow();
    m_hunks = diff.hunks;
    m_previews.clear();
    m_kindLabels.clear();
    m_rangeLabels.clear();
    for (const DiffHunk& hunk : m_hunks) {
        QString line;
        const qsizetype first = hunk.rowRange.lowerBound;
        if (first >= 0 && first < qsizetype(diff.rows.size())) {
            const DiffRow& row = diff.rows[std::size_t(first)];
            // A deleted hunk has its text on the left; the others preview the right side, so a
            // replacement shows its new text. A first row outside the result leaves the preview
            // empty.
            line = hunk.kind == DiffKind::delete_ ? sourceLine(left, row.leftLine) : sourceLine(right, row.rightLine);
        }
        m_previews.append(trimmedPreview(line));
        const QString key = kindKey(hunk.kind);
        m_kindLabels.append(key.isEmpty() ? QString() : m_localizer->compareString(key));
        m_rangeLabels.append(rangeLabel(hunk));
    }
    m_countLabel->setText(QString::number(m_hunks.size()));
    layoutContents();

    m_isUpdatingSelection = true;
    m_model->reset();
    if (previous && *previous < qsizetype(m_hunks.size()))
        selectRow(previous);
    m_isUpdatingSelection = false;
}

void CompareChangeListView::setCurrentHunk(std::optional<qsizetype> hunk)
{
    m_isUpdatingSelection = true;
    if (hunk && *hunk >= 0 && *hunk < qsizetype(m_hunks.size())) {
        selectRow(hunk);
        m_tableView->scrollTo(m_model->index(int(*hunk)));
    } else {
        selectRow(std::nullopt);
    }
    m_isUpdatingSelection = false;
}

void CompareChangeListView::selectRow(std::optional<qsizetype> row)
{
    QItemSelectionModel* selection = m_tableView->selectionModel();
    if (!row) {
        // clear() also drops the current index, and setCurrentIndex() below moves it along with
        // the selection, so arrow keys continue from the chosen row.
        selection->clear();
        return;
    }
    selection->setCurrentIndex(m_model->index(int(*row)), QItemSelectionModel::ClearAndSelect);
}

std::optional<qsizetype> CompareChangeListView::selectedRow() const
{
    const QModelIndexList rows = m_tableView->selectionModel()->selectedIndexes();
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().row();
}

void CompareChangeListView::selectionChanged()
{
    // Qt emits the signal during the call that changes the selection, so a flag set around that
    // call is enough to recognise the list's own changes.
    if (m_isUpdatingSelection || !onSelectHunk)
        return;
    const std::optional<qsizetype> row = selectedRow();
    if (row && *row < qsizetype(m_hunks.size()))
        onSelectHunk(*row);
}

QString CompareChangeListView::badgeText(qsizetype row) const
{
    return QStringLiteral("#%1  %2").arg(row + 1).arg(m_kindLabels.value(row));
}

QString CompareChangeListView::shownPreview(qsizetype row) const
{
    const QString preview = m_previews.value(row);
    return preview.isEmpty() ? QStringLiteral(" ") : preview;
}

void CompareChangeListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContents();
}

void CompareChangeListView::layoutContents()
{
    const QSize title = m_titleLabel->sizeHint();
    m_titleLabel->setGeometry(10, 7, title.width(), title.height());
    const int countWidth = m_countLabel->sizeHint().width();
    const int countHeight = m_countLabel->sizeHint().height();
    // right() is the last pixel inside, hence + 1, then a gap of 8. With width 200, a count 20
    // wide and a title 60 wide, the count starts at max(170, 78) = 170; at width 90 it stays at 78
    // and is cut at the edge rather than covering the title.
    const int countLeft = std::max(width() - 10 - countWidth, m_titleLabel->geometry().right() + 1 + 8);
    m_countLabel->setGeometry(countLeft, 7 + (title.height() - countHeight) / 2, countWidth, countHeight);
    m_tableView->setGeometry(0, listTop, width(), std::max(0, height() - listTop));
}

void CompareChangeListView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.headerBackground);
    // The list's background is transparent, so this line on the left edge shows through it.
    painter.fillRect(QRectF(0, 0, 1, height()), m_theme.separator);
}
