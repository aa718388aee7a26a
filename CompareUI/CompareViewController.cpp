/*
 * Creates the compare window's widgets, keeps them in the host's theme and tears the controller
 * down while background work may still be running. Construction only stores the host, its theme
 * and a diff queue; loadViewIfNeeded() later builds the tree, colours it, subscribes to theme
 * changes and refreshes the status, toolbar and ignore summary. applyTheme() colours the widgets
 * both on that first load and on later notifications. The shared m_alive pointer lets callbacks
 * find out that the controller is gone.
 */
#include "CompareViewController.h"

#include "CompareChangeListView.h"
#include "CompareFindBar.h"
#include "CompareGutterHeaderView.h"
#include "CompareGutterView.h"
#include "CompareHost.h"
#include "ComparePaneHeaderView.h"
#include "CompareTextPane.h"
#include "CompareToolbarView.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Only raises the flag; work stops when its own code asks isCancelled(). The lock keeps a write on
// one thread and a read on another from being a data race.
void CompareDiffCancellation::cancel()
{
    std::lock_guard lock(m_lock);
    m_cancelled = true;
}

bool CompareDiffCancellation::isCancelled() const
{
    std::lock_guard lock(m_lock);
    return m_cancelled;
}

// `host` must not be null. It has been moved from by the time m_theme is initialised, so that
// reads m_host, which works because the class declares m_host first and members are initialised in
// declaration order.
CompareViewController::CompareViewController(std::shared_ptr<CompareHost> host, QWidget* parent)
    : QWidget(parent)
    , m_host(std::move(host))
    , m_theme(m_host->theme().compareTheme())
    , m_diffQueue(std::make_unique<Platform::Dispatch::SerialQueue>(QStringLiteral("com.korvex.compare.diff")))
    , m_alive(std::make_shared<CompareViewController*>(this))
{
    resize(1200, 800);
}

CompareViewController::~CompareViewController()
{
    // Cancel first, then blank the shared pointer, so a callback that still holds it finds null
    // instead of a dead controller.
    cancelDiffWork();
    *m_alive = nullptr;
    // Empty when the view was never loaded, since loadViewIfNeeded() does the subscribing.
    if (m_themeObserver)
        Platform::NotificationCenter::defaultCenter().removeObserver(*m_themeObserver);
    // Pending blocks are dropped; a running diff finishes against its own copies.
    m_diffQueue.reset();
}

void CompareViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before the build, because applyTheme() returns early while this is false and would leave
    // the new widgets uncoloured.
    m_viewLoaded = true;
    setAutoFillBackground(true);
    buildUI();
    applyTheme(m_theme);

    const QString name = m_host->theme().compareThemeChangeNotification();
    // The block holds a weak reference and checks twice: lock() fails once the shared pointer is
    // freed, and the inner pointer is null if something else still keeps it alive after
    // destruction. The theme is read from the host again, not from the notification.
    m_themeObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        name, this, [alive = std::weak_ptr<CompareViewController*>(m_alive)](const Platform::Notification&) {
            if (auto strong = alive.lock(); strong && *strong)
                (*strong)->applyTheme((*strong)->host().theme().compareTheme());
        });
    updateStatus();
    updateToolbar();
    updateIgnoreSummary();
}

void CompareViewController::buildUI()
{
    m_toolbar = new CompareToolbarView(this);
    m_toolbar->setDelegate(this);
    m_toolbar->setLocalizer(m_host->sharedLocalization());
    m_toolbar->applyLocalization();

    m_findBar = new CompareFindBar(this);
    m_findBar->setDelegate(this);
    m_findBar->setLocalizer(m_host->sharedLocalization());
    m_findBar->applyLocalization();
    m_findBar->setFixedHeight(0);
    m_findBar->hide();

    m_leftPane = new CompareTextPane(DiffSide::left, m_theme, this);
    m_rightPane = new CompareTextPane(DiffSide::right, m_theme, this);
    m_leftPane->setDelegate(this);
    m_rightPane->setDelegate(this);

    m_gutter = new CompareGutterView(this);
    m_gutter->setDelegate(this);
    m_gutter->setTheme(m_theme);
    m_gutter->setRowHeight(CompareTheme::rowHeight());
    m_gutter->setFixedWidth(CompareGutterView::gutterWidth);

    m_leftHeader = new ComparePaneHeaderView(this);
    m_rightHeader = new ComparePaneHeaderView(this);
    for (DiffSide side : {DiffSide::left, DiffSide::right}) {
        // Both headers must exist by now. The callbacks copy `side`, since the loop variable is
        // gone when a button is pressed.
        ComparePaneHeaderView* headerView = header(side);
        headerView->setFixedHeight(ComparePaneHeaderView::barHeight);
        headerView->onMenu = [this, side](QAbstractButton* button) { showFileMenu(side, button); };
        headerView->onReload = [this, side] { reloadPane(side); };
    }
    m_gutterHeader = new CompareGutterHeaderView(this);
    m_gutterHeader->setTheme(m_theme);
    m_gutterHeader->setFixedSize(CompareGutterView::gutterWidth, ComparePaneHeaderView::barHeight);

    m_changeList = new CompareChangeListView(this);
    m_changeList->setLocalizer(m_host->sharedLocalization());
    m_changeList->onSelectHunk = [this](qsizetype hunk) { selectHunk(hunk, true); };
    m_changeList->setFixedWidth(0);
    m_changeList->hide();

    m_statusBar = new QWidget(this);
    m_statusBar->setAutoFillBackground(true);
    m_statusBar->setFixedHeight(22);
    m_statusSeparator = new QWidget(m_statusBar);
    m_statusSeparator->setAutoFillBackground(true);
    m_statusSeparator->setFixedHeight(1);
    QFont statusFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    statusFont.setPixelSize(11);
    statusFont.setStyleHint(QFont::Monospace);
    auto makeLabel = [&] {
        auto* label = new QLabel(m_statusBar);
        label->setFont(statusFont);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        return label;
    };
    m_lineColumnLabel = makeLabel();
    m_encodingLabel = makeLabel();
    m_countsLabel = makeLabel();
    m_hunkStatusLabel = makeLabel();
    m_languageLabel = makeLabel();
    m_eolLabel = makeLabel();
    m_busyLabel = makeLabel();
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(10, 0, 10, 0);
    statusRow->setSpacing(14);
    for (QLabel* label : {m_lineColumnLabel, m_encodingLabel, m_countsLabel, m_busyLabel})
        statusRow->addWidget(label, 0, Qt::AlignVCenter);
    statusRow->addStretch(1);
    // Keeps at least 12 pixels between the two label groups when the stretch shrinks to nothing.
    statusRow->addSpacing(12);
    for (QLabel* label : {m_hunkStatusLabel, m_languageLabel, m_eolLabel})
        statusRow->addWidget(label, 0, Qt::AlignVCenter);
    auto* statusColumn = new QVBoxLayout(m_statusBar);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(0);
    statusColumn->addWidget(m_statusSeparator);
    statusColumn->addLayout(statusRow, 1);

    // Panes share what the gutter and the change list leave equally; headers line
    // up with the panes and the gutter; the find bar pushes everything below down.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_leftHeader, 0, 0);
    grid->addWidget(m_gutterHeader, 0, 1);
    grid->addWidget(m_rightHeader, 0, 2);
    grid->addWidget(m_leftPane, 1, 0);
    grid->addWidget(m_gutter, 1, 1);
    grid->addWidget(m_rightPane, 1, 2);
    // Spans rows 0 and 1, so the list stands beside the headers as well as the panes.
    grid->addWidget(m_changeList, 0, 3, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar->setFixedHeight(CompareToolbarView::barHeight);
    column->addWidget(m_toolbar);
    column->addWidget(m_findBar);
    column->addLayout(grid, 1);
    column->addWidget(m_statusBar);

    // The state before a file is loaded: saving is disabled and the counter reads "0".
    m_toolbar->setEnabled(false, CompareToolbarAction::save);
    m_toolbar->setCounter(std::nullopt, 0);
    updateHeaders();
}

void CompareViewController::applyTheme(const CompareTheme& theme)
{
    m_theme = theme;
    // Before the view exists the theme is only remembered; loadViewIfNeeded() applies it after the
    // build.
    if (!m_viewLoaded)
        return;
    QPalette rootPalette = palette();
    rootPalette.setColor(QPalette::Window, m_theme.windowBackground);
    setPalette(rootPalette);
    m_toolbar->setTheme(m_theme);
    m_findBar->setTheme(m_theme);
    m_leftHeader->setTheme(m_theme);
    m_rightHeader->setTheme(m_theme);
    m_gutterHeader->setTheme(m_theme);
    m_gutter->setTheme(m_theme);
    m_changeList->setTheme(m_theme);
    m_leftPane->setTheme(m_theme);
    m_rightPane->setTheme(m_theme);
    // The status labels are given no palette of their own and inherit the text colour from the
    // bar, so setting it here reaches them too.
    QPalette statusPalette = m_statusBar->palette();
    statusPalette.setColor(QPalette::Window, m_theme.statusBackground);
    statusPalette.setColor(QPalette::WindowText, m_theme.textSecondary);
    m_statusBar->setPalette(statusPalette);
    // The separator follows the theme too, so a theme change leaves no stale line.
    QPalette separatorPalette = m_statusSeparator->palette();
    separatorPalette.setColor(QPalette::Window, m_theme.separator);
    m_statusSeparator->setPalette(separatorPalette);
    refreshSyntax();
    update();
}

void CompareViewController::focusPaneForTesting(DiffSide side)
{
    m_activeSide = side;
    updateStatus();
}

QString CompareViewController::statusTextForTesting(int label) const
{
    // The order is the index tests pass and differs from the screen: the busy label is 6 here but
    // fourth from the left in the bar.
    const QLabel* labels[] = {m_lineColumnLabel, m_encodingLabel, m_countsLabel, m_hunkStatusLabel,
                              m_languageLabel,   m_eolLabel,      m_busyLabel};
    return label >= 0 && label < 7 && labels[label] ? labels[label]->text() : QString();
}

bool CompareViewController::busyShownForTesting() const
{
    // Asks isHidden() rather than isVisible(), because a child of a window that is not on screen
    // is not visible even when it has not been hidden itself.
    return m_busyLabel && !m_busyLabel->isHidden();
}

int CompareViewController::changeListWidthForTesting() const
{
    // setFixedWidth() sets minimum and maximum together, so the maximum gives the assigned width
    // before a layout has run: 0 as built.
    return m_changeList ? m_changeList->maximumWidth() : 0;
}
