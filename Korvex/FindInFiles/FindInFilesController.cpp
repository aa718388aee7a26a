/*
 * Builds the find-in-files window and carries a search from its controls to its result list. A
 * search copies the controls into a FindInFilesOptions, settles the root folder, and runs the
 * engine on the window's serial queue, so widgets are read only before the run starts. Matches and
 * progress come back through two shared streams that gather reports and post them to the interface
 * thread in batches, and the finished outcome is posted there as well. The cancellation object
 * doubles as the run's identity: group batches and the outcome are taken in only while it is still
 * the stored one. Starting a run and finishing it are paired, as they switch the same buttons,
 * progress bar and flags.
 */
#include "FindInFilesController.h"

#include "FindInFilesHost.h"
#include "FindInFilesOutlineView.h"
#include "FindInFilesRules.h"
#include "FindInFilesStatusLabel.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/SearchCancellation.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/DialogPresentation.h>
#include <Platform/UI/OpenPanel.h>
#include <Platform/UI/WindowCloseKeys.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <mutex>

namespace {

// The settings of the window's options.
const QString caseKey = QStringLiteral("FindFilesCase");
const QString regexKey = QStringLiteral("FindFilesRegex");
const QString wholeWordKey = QStringLiteral("FindFilesWholeWord");
const QString multiLineKey = QStringLiteral("FindFilesMultiLine");
const QString preserveCaseKey = QStringLiteral("FindFilesPreserveCase");
const QString hiddenKey = QStringLiteral("FindFilesHidden");
const QString gitIgnoreKey = QStringLiteral("FindFilesGitIgnore");
const QString includeKey = QStringLiteral("FindFilesInclude");
const QString excludeKey = QStringLiteral("FindFilesExclude");

// Asks first whether the key holds a value, so that a setting never stored can differ from a
// stored false: the .gitignore box passes true here and is ticked until the user has unticked it
// once.
bool storedBool(const QString& key, bool absent)
{
    const auto& defaults = Platform::UserDefaults::standard();
    return defaults.object(key).isUndefined() ? absent : defaults.boolValue(key);
}

// The placeholder is the lookup key of the translation, so callers pass the source string and not
// a translated one.
QLineEdit* makeField(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(Localization::string(placeholder));
    QFont font = field->font();
    font.setPixelSize(12);
    field->setFont(font);
    field->setFixedHeight(26);
    return field;
}

// With `translated` false the title is shown as given, without a lookup; the Regex box uses this.
QCheckBox* makeCheckbox(const QString& title, bool translated, QWidget* parent)
{
    auto* box = new QCheckBox(translated ? Localization::string(title) : title, parent);
    QFont font = box->font();
    font.setPixelSize(11);
    box->setFont(font);
    return box;
}

QPushButton* makeButton(const QString& title, int width, QWidget* parent)
{
    auto* button = new QPushButton(Localization::string(title), parent);
    button->setFixedSize(width, 28);
    button->setAutoDefault(false);
    return button;
}

// Groups a search hands out while it runs, waiting for the interface thread.
// The first batch is taken in at once, later ones at most every 30 ms, so that a
// flood of small files costs the interface a few model updates per second.
struct GroupStream {
    // Guards the fields below: the search's callback appends under it and the interface thread
    // takes the batch out under it.
    std::mutex lock;
    FindInFilesResultsModel::Groups pending;
    // True from the posting of a delivery until that delivery has taken `pending`, so at most one
    // is under way and groups found meanwhile join its batch.
    bool scheduled = false;
    // Chooses the delay of the next delivery: none before the first batch, 30 ms afterwards.
    bool deliveredOnce = false;
};

// The newest progress numbers of a run, delivered to the interface thread at
// most every 50 ms however often the engine reports: each delivery repaints.
struct ProgressStream {
    // Stored one after the other and not as a pair, so a delivery can read a new `done` beside an
    // older `total`; progressReported clamps the value to the range for that reason too.
    std::atomic<qsizetype> done{0};
    std::atomic<qsizetype> total{0};
    std::atomic<bool> scheduled{false};
};

} // namespace

FindInFilesController::FindInFilesController(Mode mode, bool openTabsOnly, FindInFilesHost* host, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_mode(mode)
    , m_ownFilters(openTabsOnly)
    , m_host(host)
    , m_queue(std::make_unique<Platform::Dispatch::SerialQueue>(QStringLiteral("Korvex.findInFiles")))
{
    // Must come first: loadDefaults and updateOptionAvailability write into the widgets made here.
    buildUI();
    Platform::closeOnEscapeAndCtrlW(this);
    loadDefaults();
    if (openTabsOnly) {
        // Ticking the box from code emits no clicked signal, so optionsChanged does not run and
        // nothing is saved; the dependent boxes have to be updated by hand on the next line.
        m_openTabsCheckbox->setChecked(true);
        updateOptionAvailability();
    }
}

FindInFilesController::~FindInFilesController()
{
    // The queue waits for a running block: stop it first.
    cancelRun();
}

// Creates the widgets, lays them out and connects them. The widgets are children of the window,
// which deletes them.
void FindInFilesController::buildUI()
{
    setWindowTitle(Localization::string(m_mode == Mode::find ? QStringLiteral("在檔案中尋找")
                                                             : QStringLiteral("在檔案中取代")));
    resize(920, 650);

    m_findField = makeField(QStringLiteral("尋找文字"), this);
    m_replaceField = makeField(QStringLiteral("取代為"), this);
    m_folderField = makeField(QStringLiteral("資料夾"), this);
    auto* chooseButton = new QPushButton(Localization::string(QStringLiteral("選擇…")), this);
    chooseButton->setFixedSize(100, 26);
    chooseButton->setAutoDefault(false);
    m_caseCheckbox = makeCheckbox(QStringLiteral("區分大小寫"), true, this);
    m_regexCheckbox = makeCheckbox(QStringLiteral("Regex"), false, this);
    m_wholeWordCheckbox = makeCheckbox(QStringLiteral("全字比對"), true, this);
    m_multilineCheckbox = makeCheckbox(QStringLiteral("多行模式"), true, this);
    m_preserveCaseCheckbox = makeCheckbox(QStringLiteral("保留大小寫"), true, this);
    m_hiddenCheckbox = makeCheckbox(QStringLiteral("包含隱藏檔"), true, this);
    m_gitignoreCheckbox = makeCheckbox(QStringLiteral("使用 .gitignore"), true, this);
    m_openTabsCheckbox = makeCheckbox(QStringLiteral("只搜尋已開啟分頁"), true, this);
    m_includeField = makeField(QStringLiteral("包含檔案（例如 *.swift, src/**）"), this);
    m_excludeField = makeField(QStringLiteral("排除（例如 *.min.js）"), this);
    m_searchButton = makeButton(QStringLiteral("搜尋"), 90, this);
    m_replaceButton = makeButton(QStringLiteral("取代…"), 90, this);
    m_cancelButton = makeButton(QStringLiteral("取消"), 80, this);
    m_cancelButton->hide();
    m_closeButton = makeButton(QStringLiteral("關閉"), 80, this);
    m_progress = new QProgressBar(this);
    // A range of 0 to 0 would turn the bar into Qt's busy indicator, so an empty bar counts to 1.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(180, 12);
    m_progress->hide();
    m_statusLabel = new FindInFilesStatusLabel(this);
    QFont small = m_statusLabel->font();
    small.setPixelSize(11);
    m_statusLabel->setFont(small);
    m_statusLabel->setForegroundRole(QPalette::PlaceholderText);
    m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_model = new FindInFilesResultsModel(this);
    m_outlineView = new FindInFilesOutlineView(this);
    m_outlineView->setModel(m_model);

    // The rows of the frame table, top to bottom: the fields stretch with the
    // width, the boxes and run buttons keep to the left, choose and close to the
    // right, and the list takes every change of size.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 16, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(m_findField);
    layout->addWidget(m_replaceField);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    folderRow->addWidget(m_folderField, 1);
    folderRow->addWidget(chooseButton);
    layout->addLayout(folderRow);
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(5);
    for (QCheckBox* box : {m_caseCheckbox, m_regexCheckbox, m_wholeWordCheckbox, m_multilineCheckbox,
                           m_preserveCaseCheckbox, m_hiddenCheckbox, m_gitignoreCheckbox, m_openTabsCheckbox})
        boxes->addWidget(box);
    boxes->addStretch(1);
    layout->addLayout(boxes);
    auto* globs = new QHBoxLayout;
    globs->setSpacing(6);
    globs->addWidget(m_includeField, 1);
    globs->addWidget(m_excludeField, 1);
    layout->addLayout(globs);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(m_searchButton);
    buttons->addWidget(m_replaceButton);
    buttons->addWidget(m_cancelButton);
    buttons->addSpacing(6);
    buttons->addWidget(m_progress);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);
    layout->addWidget(m_statusLabel);
    layout->addWidget(m_outlineView, 1);

    // The replace controls are made in find mode too and only hidden, because saveDefaults,
    // startSearching and finishRun use them without asking for the mode.
    if (m_mode == Mode::find) {
        m_replaceField->hide();
        m_replaceButton->hide();
        m_preserveCaseCheckbox->hide();
    }

    // textEdited reports the user's typing only. A setText from code, as in loadDefaults or
    // chooseFolder, does not mark the result as outdated; chooseFolder sets the flag itself.
    for (QLineEdit* field : {m_findField, m_replaceField, m_folderField, m_includeField, m_excludeField})
        connect(field, &QLineEdit::textEdited, this, [this] { m_needsSearch = true; });
    // Return starts a search from these four fields; in the replace field it starts the replace
    // instead.
    for (QLineEdit* field : {m_findField, m_folderField, m_includeField, m_excludeField})
        connect(field, &QLineEdit::returnPressed, this, &FindInFilesController::searchPressed);
    connect(m_replaceField, &QLineEdit::returnPressed, this, &FindInFilesController::replacePressed);
    // clicked, not toggled: setChecked calls in loadDefaults would otherwise save the settings
    // while they are only half loaded, and the one in optionsChanged would call it again.
    for (QCheckBox* box : {m_caseCheckbox, m_regexCheckbox, m_wholeWordCheckbox, m_multilineCheckbox,
                           m_preserveCaseCheckbox, m_hiddenCheckbox, m_gitignoreCheckbox, m_openTabsCheckbox})
        connect(box, &QCheckBox::clicked, this, &FindInFilesController::optionsChanged);
    connect(chooseButton, &QPushButton::clicked, this, &FindInFilesController::chooseFolder);
    connect(m_searchButton, &QPushButton::clicked, this, &FindInFilesController::searchPressed);
    connect(m_replaceButton, &QPushButton::clicked, this, &FindInFilesController::replacePressed);
    connect(m_cancelButton, &QPushButton::clicked, this, &FindInFilesController::cancelPressed);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_outlineView, &QTreeView::doubleClicked, this, &FindInFilesController::openSelected);
    // These callbacks are plain function objects, which Qt does not disconnect when the window
    // goes, so they check a weak pointer before they use it.
    const QPointer<FindInFilesController> weak(this);
    m_outlineView->onActivate = [weak] {
        if (weak)
            weak->openSelected();
    };
    m_outlineView->onEscape = [weak] {
        if (weak)
            weak->close();
    };
}

void FindInFilesController::loadDefaults()
{
    m_caseCheckbox->setChecked(storedBool(caseKey, false));
    m_regexCheckbox->setChecked(storedBool(regexKey, false));
    m_wholeWordCheckbox->setChecked(storedBool(wholeWordKey, false));
    m_multilineCheckbox->setChecked(storedBool(multiLineKey, false));
    m_preserveCaseCheckbox->setChecked(storedBool(preserveCaseKey, false));
    m_hiddenCheckbox->setChecked(storedBool(hiddenKey, false));
    // The one option that is on when nothing has been stored yet.
    m_gitignoreCheckbox->setChecked(storedBool(gitIgnoreKey, true));
    const auto& defaults = Platform::UserDefaults::standard();
    if (!m_ownFilters) {
        m_includeField->setText(defaults.string(includeKey).value_or(QString()));
        m_excludeField->setText(defaults.string(excludeKey).value_or(QString()));
    }
    // Only a local folder can stand in the field as a path; for another kind of URL the field
    // stays empty.
    if (const auto workspace = defaults.url(RecentItemsManager::workspaceKey); workspace && workspace->isLocalFile())
        m_folderField->setText(workspace->toLocalFile());
    updateOptionAvailability();
}

// The query, the replacement and the open-tabs box are not stored. The folder is not among these
// values either: it is handed to RecentItemsManager when it is chosen and when a search starts.
void FindInFilesController::saveDefaults()
{
    // One write of the settings file for all of them: every search start saves
    // them, on the interface thread, and a write waits for the disk.
    QJsonObject options{
        {caseKey, m_caseCheckbox->isChecked()},
        {regexKey, m_regexCheckbox->isChecked()},
        {wholeWordKey, m_wholeWordCheckbox->isChecked()},
        {multiLineKey, m_multilineCheckbox->isChecked()},
        {preserveCaseKey, m_preserveCaseCheckbox->isChecked()},
        {hiddenKey, m_hiddenCheckbox->isChecked()},
        {gitIgnoreKey, m_gitignoreCheckbox->isChecked()},
    };
    if (!m_ownFilters) {
        options.insert(includeKey, m_includeField->text());
        options.insert(excludeKey, m_excludeField->text());
    }
    Platform::UserDefaults::standard().setValues(options);
}

// Greys out boxes but leaves their ticks alone: with open tabs only, a ticked hidden-files box
// stays ticked, and currentOptions still reports it.
void FindInFilesController::updateOptionAvailability()
{
    m_multilineCheckbox->setEnabled(m_regexCheckbox->isChecked());
    m_preserveCaseCheckbox->setEnabled(m_mode == Mode::replace);
    m_hiddenCheckbox->setEnabled(!m_openTabsCheckbox->isChecked());
    m_gitignoreCheckbox->setEnabled(!m_openTabsCheckbox->isChecked());
}

// A changed option means that the listed result no longer answers the current request, hence the
// flag, even if the user then sets the box back.
void FindInFilesController::optionsChanged()
{
    saveDefaults();
    m_needsSearch = true;
    updateOptionAvailability();
    if (!m_regexCheckbox->isChecked())
        m_multilineCheckbox->setChecked(false);
}

// Returns a plain copy of the controls, which the search block can carry to the queue.
// Preserve-case is missing here because it concerns the replacement and not the finding;
// finishReplace gets it as a separate argument.
FindInFilesOptions FindInFilesController::currentOptions() const
{
    FindInFilesOptions options;
    options.query = m_findField->text();
    options.caseSensitive = m_caseCheckbox->isChecked();
    options.regex = m_regexCheckbox->isChecked();
    options.wholeWord = m_wholeWordCheckbox->isChecked();
    options.multiLine = m_multilineCheckbox->isChecked();
    options.hiddenFiles = m_hiddenCheckbox->isChecked();
    options.useGitIgnore = m_gitignoreCheckbox->isChecked();
    options.includePatterns = m_includeField->text();
    options.excludePatterns = m_excludeField->text();
    options.openTabsOnly = m_openTabsCheckbox->isChecked();
    return options;
}

void FindInFilesController::show(QWidget* relativeTo)
{
    if (relativeTo) {
        const QRect frame = relativeTo->frameGeometry();
        // The centre of the other window less half of this one's size: with a centre of (800, 500)
        // and a size of 920 by 650 the window moves to (340, 175).
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    Platform::keepInFront(this, relativeTo);
    // Qualified because the show declared in this class hides the one of QWidget.
    QWidget::show();
    raise();
    activateWindow();
    m_findField->setFocus();
}

void FindInFilesController::chooseFolder()
{
    Platform::OpenPanel panel;
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.allowsMultipleSelection = false;
    // The panel starts in the folder of the field, else in the recent workspace; with neither, no
    // directory is set.
    if (!m_folderField->text().isEmpty())
        panel.directory = m_folderField->text();
    else if (const auto recent = RecentItemsManager::shared().recentWorkspaceURL(); recent && recent->isLocalFile())
        panel.directory = recent->toLocalFile();
    // The answer comes later through a callback, when the window may already be gone.
    const QPointer<FindInFilesController> weak(this);
    panel.beginSheet(this, [weak](Platform::ModalResponse response, const QList<QUrl>& urls) {
        if (!weak || response != Platform::ModalResponse::ok || urls.isEmpty())
            return;
        (void)SecurityScopedBookmarks::shared().activate(urls.first());
        weak->m_folderField->setText(urls.first().toLocalFile());
        RecentItemsManager::shared().setRecentWorkspaceURL(urls.first());
        // setText emits no textEdited, so the new folder has to mark the result as outdated here.
        weak->m_needsSearch = true;
    });
}

void FindInFilesController::beep()
{
    ++m_beeps;
    QApplication::beep();
}

// Only asks the run to stop. m_cancellation stays set, so the cancelled outcome still reaches
// finishSearch, which brings the controls back; until then m_isSearching refuses a new search.
void FindInFilesController::cancelRun()
{
    if (m_cancellation)
        m_cancellation->cancel();
}

QHash<QUrl, QString> FindInFilesController::openBuffers() const
{
    return m_host ? m_host->openDocumentBuffers() : QHash<QUrl, QString>();
}

void FindInFilesController::searchPressed()
{
    performSearch({});
}

// m_lastOutcome is emptied when a search starts and filled only by a complete one, so after a
// cancel or a regex error nothing is searched again.
void FindInFilesController::searchAgain()
{
    if (!m_isSearching && m_lastOutcome)
        performSearch({});
}

void FindInFilesController::cancelPressed()
{
    if (!m_cancellation)
        return;
    m_cancellation->cancel();
    m_statusLabel->setText(Localization::string(QStringLiteral("取消中…")));
}

// The check for a running search is needed although the search button is disabled meanwhile, since
// Return in a field also comes here. An early return leaves the list and the last outcome as they
// were and drops `then`.
void FindInFilesController::performSearch(std::function<void()> then)
{
    if (m_isSearching)
        return;
    const FindInFilesOptions options = currentOptions();
    if (options.query.isEmpty()) {
        beep();
        return;
    }
    const QHash<QUrl, QString> buffers = openBuffers();
    const auto root = FindInFilesRules::searchRoot(m_folderField->text(), options.openTabsOnly, buffers);
    if (!root) {
        beep();
        m_statusLabel->setText(Localization::string(root.error() == FindInFilesRules::RootProblem::noOpenTabs
                                                        ? QStringLiteral("沒有已開啟的分頁")
                                                        : QStringLiteral("請選擇有效的資料夾")));
        return;
    }
    saveDefaults();
    RecentItemsManager::shared().setRecentWorkspaceURL(*root);
    startSearching();
    m_statusLabel->setText(Localization::string(QStringLiteral("搜尋中…")));
    // A new object for each run: the deliveries below compare its address with m_cancellation to
    // tell their own run from an ended or later one.
    auto cancellation = std::make_shared<SearchCancellation>();
    m_cancellation = cancellation;

    // The queue's blocks only copy this pointer; it is tested and followed on the interface
    // thread, where the window lives.
    const QPointer<FindInFilesController> weak(this);
    auto groups = std::make_shared<GroupStream>();
    auto progress = std::make_shared<ProgressStream>();
    // Each report overwrites the numbers, and only the one that finds `scheduled` false posts a
    // delivery: 200 reports within 50 ms lead to one repaint with the newest numbers.
    const auto reportProgress = [weak, progress](qsizetype done, qsizetype total) {
        progress->done = done;
        progress->total = total;
        if (progress->scheduled.exchange(true))
            return;
        Platform::Dispatch::mainAsyncAfter(0.05, [weak, progress] {
            // Cleared before the numbers are read: a report arriving in between then posts another
            // delivery. Cleared afterwards, that report could find the flag still set and its
            // numbers would never be shown.
            progress->scheduled = false;
            if (weak)
                weak->progressReported(progress->done, progress->total, QStringLiteral("掃描 %d / %d 個檔案…"));
        });
    };
    const auto found = [weak, groups, cancellation](FindInFilesResultsModel::Groups handedOut) {
        const std::lock_guard guard(groups->lock);
        groups->pending.insert(groups->pending.end(), handedOut.begin(), handedOut.end());
        // Tested and set under the same lock as the append, so a group is either taken by the
        // delivery already posted or gets a new one.
        if (std::exchange(groups->scheduled, true))
            return;
        Platform::Dispatch::mainAsyncAfter(groups->deliveredOnce ? 0.03 : 0, [weak, groups, cancellation] {
            FindInFilesResultsModel::Groups taken;
            {
                // The lock covers only the swap. The model is updated after it is released, so the
                // search does not wait for the list.
                const std::lock_guard guard(groups->lock);
                taken.swap(groups->pending);
                groups->scheduled = false;
                groups->deliveredOnce = true;
            }
            // A batch that arrives after finishSearch is dropped, because finishRun has reset
            // m_cancellation. After a complete search the outcome's own groups have gone to the
            // model by then.
            if (weak && weak->m_cancellation == cancellation)
                weak->takeInGroups(taken);
        });
    };
    const QHash<QUrl, QString> overrides = FindInFilesRules::buffersForRun(*root, options.openTabsOnly, buffers);
    // Everything the block needs is captured by value, so edits in the window during the run do
    // not change it.
    m_queue->async([weak, root = *root, options, overrides, cancellation, reportProgress, found,
                    then = std::move(then)] {
        FindInFilesOutcome outcome =
            FindInFilesEngine::search(root, options, overrides, cancellation.get(), reportProgress, found);
        Platform::Dispatch::mainAsync([weak, cancellation, then, outcome = std::move(outcome)] {
            if (weak && weak->m_cancellation == cancellation)
                weak->finishSearch(outcome, then);
        });
    });
}

void FindInFilesController::startSearching()
{
    m_isSearching = true;
    // Cleared at the start and not at the end, so a field edited while the search runs sets it
    // again and the finished result counts as outdated.
    m_needsSearch = false;
    m_model->clear();
    m_lastOutcome.reset();
    m_cancelButton->show();
    m_searchButton->setEnabled(false);
    m_replaceButton->setEnabled(false);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->show();
}

void FindInFilesController::finishRun()
{
    m_isSearching = false;
    // From here on, late group batches of this run no longer match and are ignored.
    m_cancellation.reset();
    m_cancelButton->hide();
    m_progress->hide();
    m_searchButton->setEnabled(true);
    m_replaceButton->setEnabled(true);
}

void FindInFilesController::progressReported(qsizetype done, qsizetype total, const QString& templateSource)
{
    // A delivery posted up to 50 ms before the end can arrive after finishRun; without this check
    // it would write over the final status text.
    if (!m_isSearching)
        return;
    // QProgressBar counts in int; the engine's limits keep both far below that.
    m_progress->setRange(0, int(std::max<qsizetype>(total, 1)));
    // QProgressBar ignores a value outside its range, so it is clamped: 12 of 10 shows 10, a full
    // bar, and 0 of 0 shows 0 in a range of 0 to 1.
    m_progress->setValue(int(std::min(done, std::max<qsizetype>(total, 1))));
    m_statusLabel->setText(Localization::format(templateSource, {done, total}));
}

// Unfolds only the rows just added, so a file the user has folded stays folded: when the row count
// grows from 12 to 15, rows 12 to 14 are expanded.
void FindInFilesController::takeInGroups(const FindInFilesResultsModel::Groups& groups)
{
    const int first = m_model->rowCount();
    m_model->appendGroups(groups);
    for (int row = first; row < m_model->rowCount(); ++row)
        m_outlineView->expand(m_model->index(row, 0));
}

void FindInFilesController::finishSearch(const FindInFilesOutcome& outcome, const std::function<void()>& then)
{
    // Comes before the outcome is looked at, so each kind of ending restores the controls, and
    // `then` finds no search running and could start a run.
    finishRun();
    if (outcome.cancelled) {
        // What was listed before the cancel stays, to be opened; it is no
        // complete result, so no replace can follow it.
        m_statusLabel->setText(Localization::string(QStringLiteral("已取消")));
        return;
    }
    // The groups listed so far go too, and m_lastOutcome stays empty as startSearching left it.
    if (outcome.error) {
        m_model->clear();
        m_statusLabel->setText(Localization::string(QStringLiteral("Regex 錯誤")) + QStringLiteral(": ") + *outcome.error);
        return;
    }
    // Reached only by a search that ran to its end, with or without matches.
    m_lastOutcome = outcome;
    // Groups shown while the search ran keep the state the user gave them.
    for (int row = m_model->setGroups(outcome.groups); row < m_model->rowCount(); ++row)
        m_outlineView->expand(m_model->index(row, 0));
    m_statusLabel->setText(FindInFilesRules::searchSummary(outcome));
    // Finding nothing is still a complete result: it beeps, but `then` is called all the same.
    if (outcome.groups.empty())
        beep();
    // Last, when the outcome, the list and the status text are in place for it to use.
    if (then)
        then();
}

void FindInFilesController::openSelected()
{
    // Qt's current index can be a row that is not selected, so both are checked before anything
    // opens.
    const QModelIndex index = m_outlineView->currentIndex();
    if (!index.isValid() || !m_outlineView->selectionModel()->isSelected(index))
        return;
    if (const FindInFilesMatch* match = m_model->matchAt(index)) {
        const auto group = m_model->groupAt(index);
        if (m_host && group)
            m_host->openFile(group->url.toLocalFile(), int(match->line));
        // Returns for a match row even when there is no host to open it, so that only file rows
        // reach the folding below.
        return;
    }
    m_outlineView->setExpanded(index, !m_outlineView->isExpanded(index));
}

void FindInFilesController::closeEvent(QCloseEvent* event)
{
    cancelRun();
    QWidget::closeEvent(event);
    // onClose is emptied before it is called, so a second close event finds nothing to call. The
    // call is the last step, after the run was told to stop and the base class has handled the
    // event.
    if (auto callback = std::exchange(onClose, nullptr))
        callback();
}
