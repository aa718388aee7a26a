#include "EditorFindFeature.h"

#include <Korvex/Editor/EditorChrome.h>
#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorOverlayLayer.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include "FindAllResultsController.h"
#include "FindBarView.h"
#include "FindPanelController.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Appearance/HexColor.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Search/CompiledRegex.h>
#include "FindCommandIds.h"

#include <Platform/Foundation/UndoManager.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

using Platform::TextRange;

namespace {

QColor themeColor(const QString& key, const QString& fallbackHex, const QColor& unparsable, float alpha)
{
    const EditorTheme& theme = EditorViewController::resolvedEditorTheme();
    QColor color = colorFromHex(theme.colors.value(key, fallbackHex)).value_or(unparsable);
    color.setAlphaF(alpha);
    return color;
}

} // namespace

EditorFindFeature::EditorFindFeature(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
    , m_controller(std::make_unique<DocumentFindController>(*this))
{
    EditorEvents* events = editor.events();
    connect(events, &EditorEvents::textChanged, this, [this] { textDidChange(); });
    connect(events, &EditorEvents::documentShown, this, [this] { documentDidChange(); });
    // A document read again from disk is a new text: the same reset.
    connect(events, &EditorEvents::documentReloaded, this, [this] { documentDidChange(); });
    connect(events, &EditorEvents::cachesReleased, this, &EditorFindFeature::cachesReleased);
    connect(events, &EditorEvents::closing, this, [this] { m_controller->cancelFindSearch(); });
    editor.chrome().addTopBar(this, {
        .widget = [this]() -> QWidget* { return m_bar; },
        .height = barHeight,
        .spansWindow = true,
        .place = [this](const QRect& frame) {
            m_bar->setGeometry(frame);
            m_bar->raise();
        },
    });
}

FindBarView* EditorFindFeature::findBarView()
{
    if (!m_bar && m_editor.isViewLoaded()) {
        m_bar = new FindBarView(m_editor.view());
        m_bar->hide();
        wireBar();
    }
    return m_bar;
}

FindAllResultsController* EditorFindFeature::findAllController() const
{
    return m_findAll;
}

FindPanelController& EditorFindFeature::findPanel()
{
    if (!m_panel)
        m_panel = std::make_unique<FindPanelController>(m_editor.editorTextView());
    return *m_panel;
}

EditorFindFeature::~EditorFindFeature()
{
    if (m_findAll)
        m_findAll->onCloseCallback = nullptr;
    delete m_findAll.data();
    // Removed from its editor, it takes its bar out of the window.
    delete m_bar.data();
}

namespace {

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = FindCommandIds::showFind, .title = "尋找…", .key = key(cmd, "f"), .image = "magnifyingglass", .toolbar = {.icon = "search"}, .enabling = CommandEnabling::document},
    {.id = FindCommandIds::showReplace, .title = "取代…", .key = key(opt | cmd, "f"), .image = "arrow.triangle.2.circlepath", .toolbar = {.icon = "replace"}, .enabling = CommandEnabling::document},
    {.id = FindCommandIds::findNext, .title = "找下一個", .key = key(cmd, "g"), .image = "chevron.down", .toolbar = {.symbol = "chevron.down"}, .enabling = CommandEnabling::document},
    {.id = FindCommandIds::findPrevious, .title = "找上一個", .key = key(shift | cmd, "g"), .image = "chevron.up", .toolbar = {.symbol = "chevron.up"}, .enabling = CommandEnabling::document},
    {.id = FindCommandIds::findWithSelection, .title = "使用選取內容尋找", .key = key(cmd, "e"), .toolbar = {.symbol = "text.magnifyingglass"}, .enabling = CommandEnabling::document},
    {.id = FindCommandIds::findAll, .title = "列出所有結果…", .toolbar = {.symbol = "list.bullet.rectangle"}, .enabling = CommandEnabling::document},
};

} // namespace

void EditorFindFeature::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    auto add = [&registry](const char* selector, void (*run)(EditorFindFeature&)) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor,
                     [run](const CommandContext& context) { run(EditorFeatures::of<EditorFindFeature>(*context.editor)); });
    };
    add(FindCommandIds::showFind, [](EditorFindFeature& find) { find.showFind(false); });
    add(FindCommandIds::showReplace, [](EditorFindFeature& find) { find.showFind(true); });
    add(FindCommandIds::findWithSelection, [](EditorFindFeature& find) { find.findWithSelection(); });
    add(FindCommandIds::findAll, [](EditorFindFeature& find) { find.showFindAllResults(); });
    add(FindCommandIds::findNext, [](EditorFindFeature& find) { find.findNext(); });
    add(FindCommandIds::findPrevious, [](EditorFindFeature& find) { find.findPrevious(); });
}

void EditorFindFeature::wireBar()
{
    QPointer<EditorFindFeature> weak(this);
    auto guarded = [weak](void (EditorFindFeature::*action)()) {
        return [weak, action] {
            if (weak)
                (weak->*action)();
        };
    };
    m_bar->onNext = guarded(&EditorFindFeature::findNext);
    m_bar->onPrevious = guarded(&EditorFindFeature::findPrevious);
    m_bar->onFindAll = guarded(&EditorFindFeature::showFindAllResults);
    m_bar->onClose = guarded(&EditorFindFeature::hideFindPanel);
    m_bar->onReplace = [weak] {
        if (weak)
            weak->m_controller->replaceCurrentMatch();
    };
    m_bar->onReplaceAll = [weak] {
        if (weak)
            weak->m_controller->replaceAllMatches();
    };
    m_bar->onQueryChanged = [weak] {
        if (weak)
            weak->m_controller->scheduleFindUpdate();
    };
    // The field's own search while typing selects as it goes but adds no history.
    m_bar->onIncrementalFind = [weak] {
        if (weak)
            weak->m_controller->performFind(true, false);
    };
    m_bar->onCancelSearch = [weak] {
        if (weak)
            weak->m_controller->cancelFindSearch();
    };
    m_bar->canSearchInSelection = [weak] { return weak && weak->m_controller->canSearchInSelection(); };
    m_bar->onInSelectionChanged = [weak](bool on) {
        if (weak)
            weak->m_controller->inSelectionChanged(on);
    };
}

EditorTextView* EditorFindFeature::textView() const
{
    return m_editor.editorTextView();
}

bool EditorFindFeature::isFindBarVisible() const
{
    return m_bar && !m_bar->isHidden();
}

void EditorFindFeature::showFind(bool replace)
{
    if (!findBarView())
        return;
    m_bar->show();
    Localization::localize(static_cast<QWidget*>(m_bar.data()));
    m_bar->setReplaceMode(replace);
    m_editor.bringChromeToFront();
    m_bar->raise();
    // With nothing to find yet, what the user types first is what to find:
    // the replacement field takes the keys only once there is a query.
    const bool toReplacement = replace && !m_bar->searchField()->text().isEmpty();
    QLineEdit* field = toReplacement ? m_bar->replaceField() : m_bar->searchField();
    field->setFocus(Qt::ShortcutFocusReason);
    m_bar->searchField()->selectAll();
    // The in-selection rule for a bar that opens, then the recount.
    m_controller->findBarShown();
}

void EditorFindFeature::hideFindPanel()
{
    if (!isFindBarVisible())
        return;
    m_bar->hide();
    m_controller->findBarHidden();
    if (EditorTextView* view = textView())
        view->setFocus(Qt::OtherFocusReason);
}

void EditorFindFeature::findWithSelection()
{
    EditorTextView* view = textView();
    if (!findBarView() || !view || view->selectedRange().isEmpty())
        return;
    // The selection is text to find, also when the bar reads its field as a pattern.
    const QString selected = view->textStorage()->substring(view->selectedRange());
    m_bar->searchField()->setText(m_bar->regexButton()->isChecked() ? CompiledRegex::escaped(selected) : selected);
    showFind(false);
    m_controller->performFind(true);
}

void EditorFindFeature::openAndFind(bool forward)
{
    if (!isFindBarVisible())
        showFind(false);
    m_controller->performFind(forward);
}

void EditorFindFeature::showFindAllResults()
{
    QPointer<EditorFindFeature> weak(this);
    m_controller->findAll([weak](const FindOutcome& outcome, const Platform::TextSnapshot& text, const QString& query) {
        if (weak)
            weak->presentFindAll(outcome, text, query);
    });
}

void EditorFindFeature::presentFindAll(const FindOutcome& outcome, const Platform::TextSnapshot& text,
                                       const QString& query)
{
    auto rows = SearchEngine::rows(outcome, text, FindAllResultsController::rowLimit);
    const bool limited = outcome.truncated || rows.size() < outcome.ranges.size();
    if (m_findAll) {
        FindAllResultsController* previous = m_findAll;
        m_findAll = nullptr;
        previous->close();
        previous->deleteLater();
    }
    auto* panel = new FindAllResultsController(m_editor.view()->window());
    m_findAll = panel;
    panel->setRows(std::move(rows), query, limited);
    QPointer<EditorFindFeature> weak(this);
    // Rows are a snapshot: a row's range is fitted to the text as it is now.
    auto select = [weak](TextRange range) {
        if (!weak || !weak->textView())
            return;
        EditorTextView* view = weak->textView();
        view->setSelectedRange(DocumentFindController::clampedToText(range, view->textStorage()->length()));
        weak->m_editor.ensureCaretVisible();
    };
    panel->onSelect = select;
    panel->onActivate = [weak, select](TextRange range) {
        select(range);
        if (weak)
            weak->m_editor.focusEditorIfNeeded();
    };
    QPointer<FindAllResultsController> self(panel);
    panel->onCloseCallback = [weak, self] {
        if (weak && weak->m_findAll == self)
            weak->m_findAll = nullptr;
    };
    panel->presentOver(m_editor.view()->window());
}

void EditorFindFeature::applyReplacement(const QString& text, Platform::TextView& view)
{
    const qsizetype oldLength = view.textStorage()->length();
    const qsizetype location = view.selectedRange().location;
    Platform::UndoManager* undo = view.undoManager();
    view.breakUndoCoalescing();
    if (undo)
        undo->beginUndoGrouping();
    view.replaceCharacters(TextRange{0, oldLength}, text);
    if (undo)
        undo->endUndoGrouping();
    view.setSelectedRange(TextRange{std::min(location, view.textStorage()->length()), 0});
}

void EditorFindFeature::textDidChange()
{
    m_controller->textDidChange();
}

void EditorFindFeature::documentDidChange()
{
    // The whole text was replaced: no colours to take off.
    m_painted.clear();
    m_paintedCurrent.reset();
    m_controller->documentChanged();
    // An open bar counts the query in the text now shown at once, not at the next key.
    if (isFindBarVisible())
        m_controller->refreshFindResults();
}

void EditorFindFeature::cachesReleased()
{
    m_controller->releaseCaches();
}

std::shared_ptr<Platform::TextStorage> EditorFindFeature::findStorage() const
{
    EditorTextView* view = textView();
    return view ? view->textStorage() : nullptr;
}

Platform::UndoManager* EditorFindFeature::findUndoManager() const
{
    EditorTextView* view = textView();
    return view ? view->undoManager() : nullptr;
}

TextRange EditorFindFeature::findSelection() const
{
    EditorTextView* view = textView();
    return view ? view->selectedRange() : TextRange{};
}

void EditorFindFeature::selectFoundRange(TextRange range)
{
    if (EditorTextView* view = textView()) {
        view->setSelectedRange(range);
        m_editor.ensureCaretVisible();
    }
}

std::optional<FindInputs> EditorFindFeature::findInputs() const
{
    if (!m_bar)
        return std::nullopt;
    return m_bar->inputs();
}

void EditorFindFeature::findStateChanged()
{
    if (m_bar)
        m_bar->showStatus(m_controller->status());
    paintFindHighlights();
}

void EditorFindFeature::switchInSelectionOff()
{
    if (m_bar)
        m_bar->setInSelectionEnabled(false);
}

void EditorFindFeature::findHistoryChanged()
{
    if (m_bar)
        m_bar->refreshHistory();
}

void EditorFindFeature::beep()
{
    QApplication::beep();
}

void EditorFindFeature::unfoldForReplace()
{
    if (m_editor.foldsActive())
        m_editor.unfoldAllFolds();
}

void EditorFindFeature::replaceText(TextRange range, const QString& text)
{
    EditorTextView* view = textView();
    if (!view)
        return;
    view->breakUndoCoalescing();
    view->replaceCharacters(range, text);
    view->breakUndoCoalescing();
}

void EditorFindFeature::replaceTexts(const std::vector<Platform::UndoableEdit::Edit>& edits)
{
    Platform::TextView* view = textView();
    if (!view)
        return;
    // The view's gate still decides (read-only documents); the edits themselves
    // skip the per-edit hooks so that many matches make one change.
    if (!view->isEditGateOpen()) {
        view->editRefusedByGate();
        return;
    }
    view->breakUndoCoalescing();
    Platform::UndoableEdit::replaceMany(view->textStorage(), view->undoManager(), edits);
}

void EditorFindFeature::paintFindHighlights()
{
    EditorTextView* view = textView();
    if (!view)
        return;
    auto& layout = view->layoutManager();
    const bool highlightAll = m_bar && m_bar->inputs().highlightAll;
    std::vector<TextRange> wanted = highlightAll ? m_controller->highlightRanges() : std::vector<TextRange>{};
    const std::optional<TextRange> current = highlightAll ? m_controller->currentRange() : std::nullopt;
    if (wanted == m_painted && current == m_paintedCurrent)
        return;
    layout.clearOverlays(EditorOverlayLayer::findMatches);
    layout.clearOverlays(EditorOverlayLayer::findCurrent);
    const qsizetype length = view->textStorage()->length();
    Platform::OverlayStyle match;
    match.background = themeColor(QStringLiteral("findMatch"), QStringLiteral("#613214"), QColor(0xFF, 0xCC, 0x00), 0.45f);
    Platform::OverlayStyle currentStyle;
    currentStyle.background
        = themeColor(QStringLiteral("findMatchCurrent"), QStringLiteral("#9e6a03"), QColor(0xFF, 0x95, 0x00), 0.55f);
    for (const TextRange range : wanted) {
        // Ranges from before an edit that now run past the end are skipped.
        if (range.end() > length)
            continue;
        if (current && range == *current)
            layout.addOverlay(EditorOverlayLayer::findCurrent, range, currentStyle);
        else
            layout.addOverlay(EditorOverlayLayer::findMatches, range, match);
    }
    m_painted = std::move(wanted);
    m_paintedCurrent = current;
    view->update();
}
