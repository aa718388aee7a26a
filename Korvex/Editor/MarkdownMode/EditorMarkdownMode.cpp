#include "EditorMarkdownMode.h"

#include <Korvex/Editor/EditorChrome.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorScroller.h>
#include <Korvex/Editor/EditorSettings.h>
#include <Korvex/Editor/EditorHost.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorSplitColumn.h>
#include "EditorMarkdownDocument.h"
#include "MarkdownToolbarView.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editing/MarkdownSourceSync.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewController.h>
#include "MarkdownCommandIds.h"

#include <Korvex/Editor/EditorCommandGroups.h>

#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/Alert.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QLineEdit>

namespace {

const QString autoOpenKey = QStringLiteral("MarkdownPreviewAutoOpen");
const QString rawHTMLKey = QStringLiteral("AllowRawMarkdownHTML");
const QString remoteImagesKey = QStringLiteral("AllowRemoteMarkdownImages");

void storeAutoOpen(bool value)
{
    Platform::UserDefaults::standard().setBool(autoOpenKey, value);
}

void flipSetting(const QString& key)
{
    Platform::UserDefaults::standard().setBool(key, !EditorSettings::plainBool(key));
}

} // namespace

MarkdownPageTheme EditorMarkdownMode::pageTheme(const EditorTheme& theme)
{
    MarkdownPageTheme page;
    page.isDark = theme.isDark;
    for (auto it = theme.colors.cbegin(); it != theme.colors.cend(); ++it)
        page.colors.insert(it.key(), it.value());
    return page;
}

namespace {

// A one-field dialog: the answer, or none for "取消".
std::optional<QString> askForText(const QString& message, const QString& information, const QString& initial,
                                  int fieldWidth)
{
    Platform::Alert alert;
    alert.messageText = Localization::string(message);
    alert.informativeText = Localization::string(information);
    alert.alertStyle = Platform::Alert::Style::informational;
    alert.addButton(Localization::string(QStringLiteral("插入")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    QLineEdit field(initial);
    field.setFixedSize(fieldWidth, 24);
    alert.accessoryView = &field;
    alert.initialFirstResponder = &field;
    if (alert.runModal() != Platform::Alert::firstButtonReturn)
        return std::nullopt;
    return field.text();
}

} // namespace

EditorMarkdownMode::EditorMarkdownMode(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
    , m_splitColumn(editor.splitColumn())
{
    EditorEvents* events = editor.events();
    connect(events, &EditorEvents::textChanged, this, &EditorMarkdownMode::textDidChange);
    const auto documentChanged = [this] {
        updateMarkdownUI();
        autoOpenMarkdownPreviewIfNeeded();
    };
    connect(events, &EditorEvents::documentShown, this, documentChanged);
    // The keys the page took belong to the document it shows, whose text is
    // still in the view.
    connect(events, &EditorEvents::documentWillShow, this, [this] {
        takeInputOfPage();
        m_pageDocument.reset();
    });
    connect(events, &EditorEvents::pendingInputWanted, this, &EditorMarkdownMode::takePageInput);
    // A save under a new name may make a document Markdown or end it being one.
    connect(events, &EditorEvents::documentSaved, this, documentChanged);
    connect(events, &EditorEvents::appeared, this, [this] { autoOpenMarkdownPreviewIfNeeded(); });
    connect(events, &EditorEvents::themeChanged, this, [this] { updateMarkdownPreview(); });
    connect(events, &EditorEvents::closing, this, [this] {
        if (m_refreshWorkItem)
            m_refreshWorkItem->cancel();
        if (m_scrollWorkItem)
            m_scrollWorkItem->cancel();
    });
    fillChrome();
}

void EditorMarkdownMode::fillChrome()
{
    EditorChrome& chrome = m_editor.chrome();
    chrome.addTopBar(this, {
        .widget = [this]() -> QWidget* { return m_toolbar; },
        .height = toolbarHeight,
        .spansWindow = false,
        .place = [this](const QRect& frame) { layoutToolbar(frame); },
    });
    chrome.setSplitColumn(this, {
        .widget = [this] { return previewView(); },
        .open = [this] { return createMarkdownPreview(); },
        .close = [this] { closePreview(); },
        .fillsArea = [this] { return hidesText(); },
        .followLayout = [this](double maxOffset) { scheduleScrollSync(maxOffset); },
        .takesTypedText = [this](const QWidget* focused) { return editablePageHolds(focused); },
    });
    connect(&chrome, &EditorChrome::viewReady, this, [this] {
        setupMarkdownToolbar();
        updateMarkdownPreview();
        updateMarkdownUI();
    });
    connect(&chrome, &EditorChrome::paneLayoutReset, this, &EditorMarkdownMode::updateMarkdownUI);
}

EditorMarkdownMode::~EditorMarkdownMode()
{
    if (m_refreshWorkItem)
        m_refreshWorkItem->cancel();
    if (m_scrollWorkItem)
        m_scrollWorkItem->cancel();
    if (m_preview)
        m_preview->invalidate();
}

bool EditorMarkdownMode::isMarkdown() const
{
    return m_editor.isMarkdownDocument();
}

EditorTextView* EditorMarkdownMode::textView() const
{
    return m_editor.editorTextView();
}

// ---- layout

void EditorMarkdownMode::layoutToolbar(const QRect& frame)
{
    if (!m_toolbar || m_toolbar->isHidden())
        return;
    if (m_toolbar->geometry() != frame)
        m_toolbar->setGeometry(frame);
    else
        m_toolbar->layoutStrip();
    m_toolbar->raise();
}

QWidget* EditorMarkdownMode::previewView() const
{
    return m_preview;
}

MarkdownPreviewController* EditorMarkdownMode::preview() const
{
    return m_preview;
}

MarkdownToolbarView* EditorMarkdownMode::toolbar() const
{
    return m_toolbar;
}

bool EditorMarkdownMode::hidesText() const
{
    return m_preview && m_state.previewOnly;
}

void EditorMarkdownMode::scheduleScrollSync(double maxOffset)
{
    if (!m_preview || !isMarkdown() || m_state.editable)
        return;
    if (m_scrollWorkItem)
        m_scrollWorkItem->cancel();
    const double ratio = maxOffset > 0 ? m_editor.textScrollOffset() / maxOffset : 0;
    QPointer<EditorMarkdownMode> self(this);
    m_scrollWorkItem = Platform::Dispatch::makeWorkItem([self, ratio] {
        if (self && self->m_preview)
            self->m_preview->scrollToRatio(ratio);
    });
    Platform::Dispatch::mainAsyncAfter(scrollSyncDelay, m_scrollWorkItem);
}

// ---- display modes

void EditorMarkdownMode::setupMarkdownToolbar()
{
    if (m_toolbar || !m_editor.view())
        return;
    auto* toolbar = new MarkdownToolbarView(m_editor.view());
    toolbar->setObjectName(QStringLiteral("MarkdownToolbar"));
    toolbar->hide();
    QPointer<EditorMarkdownMode> self(this);
    toolbar->onAction = [self](const QString& action) {
        if (self)
            self->applyMarkdownAction(action);
    };
    m_toolbar = toolbar;
}

void EditorMarkdownMode::applyState(MarkdownDisplayState state)
{
    m_state = state;
    m_splitColumn.setSplitVisible(true);
    if (EditorTextView* view = textView()) {
        view->setVisible(state.textShown());
        view->setEditable(!state.previewOnly);
    }
    if (m_editor.editorScroller())
        m_editor.editorScroller()->setVisible(state.textShown());
}

void EditorMarkdownMode::showMarkdownPreview(MarkdownPreviewMode mode)
{
    m_splitColumn.showSinglePane();
    const MarkdownDisplayTransition transition = MarkdownDisplayModes::show(mode);
    storeAutoOpen(true);
    if (!m_preview)
        createMarkdownPreview();
    if (!m_preview)
        return;
    applyState(transition.state);
    updateMarkdownUI();
    // A plain page at once; the themed one follows with the refresh armed above.
    if (EditorTextView* view = textView())
        m_preview->render(renderRequest(view->string(), false));
    m_editor.relayout();
}

bool EditorMarkdownMode::createMarkdownPreview()
{
    if (m_preview) {
        updateMarkdownPreview();
        return true;
    }
    if (!m_editor.view())
        return false;
    auto* preview = new MarkdownPreviewController(m_editor.view());
    preview->setObjectName(QStringLiteral("MarkdownPreview"));
    QPointer<EditorMarkdownMode> self(this);
    preview->onMarkdownChange = [self](const QString& markdown) {
        if (self)
            self->markdownChangedInPage(markdown);
    };
    preview->onSourceClick = [self](const QString& text) {
        if (self)
            self->revealMarkdownSource(text);
    };
    preview->onOpenFile = [&host = m_editor.host()](const QString& path, int line) { host.openFile(path, line); };
    preview->show();
    m_preview = preview;
    m_state = MarkdownDisplayState::split();
    m_splitColumn.setSplitVisible(true);
    m_editor.relayout();
    updateMarkdownPreview();
    // After the render above: the preview holds the spare by then.
    claimSparePaneWhileUseful();
    return true;
}

void EditorMarkdownMode::closePreview()
{
    if (m_refreshWorkItem)
        m_refreshWorkItem->cancel();
    if (MarkdownPreviewController* preview = m_preview) {
        preview->invalidate();
        preview->hide();
        preview->deleteLater();
    }
    m_preview = nullptr;
    m_state = MarkdownDisplayState::editorOnly();
    if (m_editor.editorScroller())
        m_editor.editorScroller()->show();
    if (EditorTextView* view = textView())
        view->markdownEditingEnabled = isMarkdown();
    claimSparePaneWhileUseful();
}

void EditorMarkdownMode::removeSplitSlot(bool rememberClosed)
{
    m_splitColumn.removeSplitEditor();
    if (rememberClosed)
        storeAutoOpen(false);
}

void EditorMarkdownMode::updateMarkdownUI()
{
    const bool markdown = isMarkdown();
    if (m_toolbar)
        m_toolbar->setHidden(!markdown);
    if (EditorTextView* view = textView()) {
        view->markdownEditingEnabled = markdown && !m_state.previewOnly;
        view->setEditable(!m_state.previewOnly);
    }
    if (markdown) {
        if (m_splitColumn.hasSplitTextView()) {
            const bool wasShown = m_splitColumn.isSplitVisible();
            m_splitColumn.removeSplitEditor();
            if (wasShown)
                createMarkdownPreview();
        }
        m_editor.relayout();
        scheduleMarkdownPreviewUpdate();
        claimSparePaneWhileUseful();
        return;
    }
    if (m_preview)
        m_splitColumn.removeSplitEditor();
    m_editor.relayout();
    claimSparePaneWhileUseful();
}

void EditorMarkdownMode::textDidChange()
{
    // An edit changes neither the document's kind nor the display state, so the
    // bars and frames stay as they are and the area is not laid out again on
    // every key; only a split text view left in a Markdown document still gives
    // way to the preview.
    if (isMarkdown() && m_splitColumn.hasSplitTextView())
        updateMarkdownUI();
    scheduleMarkdownPreviewUpdate();
}

void EditorMarkdownMode::claimSparePaneWhileUseful()
{
    if (isMarkdown() && !m_preview) {
        if (!m_spareClaim)
            m_spareClaim = MarkdownPreviewSparePane::shared().claim(true);
    } else {
        m_spareClaim.reset();
    }
}

void EditorMarkdownMode::scheduleMarkdownPreviewUpdate()
{
    if (!m_preview || m_applyingPreviewEdit)
        return;
    if (m_refreshWorkItem)
        m_refreshWorkItem->cancel();
    QPointer<EditorMarkdownMode> self(this);
    m_refreshWorkItem = Platform::Dispatch::makeWorkItem([self] {
        if (self)
            self->updateMarkdownPreview();
    });
    Platform::Dispatch::mainAsyncAfter(refreshDelay, m_refreshWorkItem);
}

void EditorMarkdownMode::updateMarkdownPreview()
{
    EditorTextView* view = textView();
    if (!m_preview || !isMarkdown() || !view)
        return;
    m_pageDocument = m_editor.document();
    m_preview->render(renderRequest(view->string(), true));
}

MarkdownRenderRequest EditorMarkdownMode::renderRequest(const QString& markdown, bool themed) const
{
    MarkdownRenderRequest request = EditorMarkdownDocument::renderRequest(markdown, m_editor.document().get());
    if (themed) {
        request.editable = m_state.editable;
        request.allowRawHTML = EditorSettings::plainBool(rawHTMLKey);
        request.allowRemoteImages = EditorSettings::plainBool(remoteImagesKey);
        request.theme = pageTheme(EditorViewController::resolvedEditorTheme());
    }
    return request;
}

void EditorMarkdownMode::autoOpenMarkdownPreviewIfNeeded()
{
    QWidget* root = m_editor.view();
    if (!m_splitColumn.isSinglePane() || !root || root->window() == root
        || !m_editor.isReadyForUser() || !isMarkdown() || m_preview)
        return;
    const QJsonValue stored = Platform::UserDefaults::standard().object(autoOpenKey);
    if (stored.isBool() && !stored.toBool())
        return;
    QPointer<EditorMarkdownMode> self(this);
    Platform::Dispatch::mainAsync([self] {
        if (!self)
            return;
        QWidget* view = self->m_editor.view();
        if (view && view->window() != view && self->isMarkdown() && !self->m_preview)
            self->showMarkdownPreview(MarkdownPreviewMode::split);
    });
}

void EditorMarkdownMode::applyMarkdownAction(const QString& name)
{
    if (!isMarkdown())
        return;
    const MarkdownDisplayState current = m_preview ? m_state : MarkdownDisplayState::editorOnly();
    if (const auto transition = MarkdownDisplayModes::previewButton(current, name)) {
        if (!transition->state.previewShown)
            removeSplitSlot(true);
        else
            showMarkdownPreview(transition->state.previewOnly ? MarkdownPreviewMode::full : MarkdownPreviewMode::split);
        return;
    }
    if (m_state.previewOnly && m_preview) {
        applyState(MarkdownDisplayModes::leavePreviewOnly(m_state));
        updateMarkdownUI();
        m_editor.relayout();
    }
    if (m_state.editable && m_preview) {
        std::optional<QString> url;
        std::optional<MarkdownFormatting::TableSize> table;
        if (name == QLatin1String("link"))
            url = askForMarkdownURL();
        else if (name == QLatin1String("table"))
            table = askForTableSize();
        m_preview->applyCommand(MarkdownFormatting::pageCommand(name, url, table));
        return;
    }
    EditorTextView* view = textView();
    if (!view)
        return;
    std::optional<QString> url;
    std::optional<MarkdownFormatting::TableSize> table;
    if (name == QLatin1String("link"))
        url = askForMarkdownURL();
    else if (name == QLatin1String("table"))
        table = askForTableSize();
    if (const auto edit = MarkdownFormatting::edit(name, view->string(), view->selectedRange(), url, table)) {
        view->breakUndoCoalescing();
        view->insertText(edit->text, edit->replaced);
        view->breakUndoCoalescing();
        view->setSelectedRange(edit->selection);
    }
    m_editor.ensureCaretVisible();
    updateMarkdownPreview();
}

void EditorMarkdownMode::togglePreviewOnly()
{
    applySwitch(MarkdownDisplayModes::togglePreviewOnly);
}

void EditorMarkdownMode::toggleEditablePreview()
{
    applySwitch(MarkdownDisplayModes::toggleEditable);
}

void EditorMarkdownMode::applySwitch(MarkdownDisplayTransition (*toggle)(MarkdownDisplayState, bool))
{
    const MarkdownDisplayState current = m_preview ? m_state : MarkdownDisplayState::editorOnly();
    const MarkdownDisplayTransition transition = toggle(current, isMarkdown());
    if (transition.beep) {
        QApplication::beep();
        return;
    }
    if (!m_preview)
        createMarkdownPreview();
    applyState(transition.state);
    updateMarkdownUI();
    m_editor.relayout();
    // The page is rendered with the new editable flag at once.
    updateMarkdownPreview();
}

void EditorMarkdownMode::toolbarPreview()
{
    if (!isMarkdown()) {
        QApplication::beep();
        return;
    }
    showMarkdownPreview(MarkdownPreviewMode::split);
}

// ---- coming back from the page

void EditorMarkdownMode::markdownChangedInPage(const QString& markdown)
{
    EditorTextView* view = textView();
    if (!m_state.editable || !view)
        return;
    // A page still showing a document the window has left writes nothing.
    // While its keys are taken before another document comes in, the view
    // still holds its document's text.
    if (!m_takingPageInput && m_pageDocument.lock() != m_editor.document())
        return;
    if (m_takenPageInput)
        m_takenPageInput->append(markdown);
    if (markdown == view->string())
        return;
    m_applyingPreviewEdit = true;
    applyMarkdownFromPreview(markdown, *view);
    m_applyingPreviewEdit = false;
    // The page shows its structural edits once the text is shown anew; the
    // update replaces only the blocks that changed, and the page keeps its
    // caret by source offset.
    scheduleMarkdownPreviewUpdate();
}

void EditorMarkdownMode::takePageInput()
{
    if (m_pageDocument.lock() == m_editor.document())
        takeInputOfPage();
}

void EditorMarkdownMode::takeInputOfPage()
{
    if (!m_state.editable || !m_preview || m_takingPageInput || m_pageDocument.expired())
        return;
    m_takingPageInput = true;
    QStringList arrived;
    m_takenPageInput = &arrived;
    std::optional<std::optional<QString>> reposted;
    QEventLoop loop;
    QPointer<MarkdownPreviewController> preview = m_preview;
    preview->repostPageSource([&](std::optional<QString> source) {
        reposted = std::move(source);
        loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(pageInputWaitMs);
    const auto done = [&] { return reposted && (!*reposted || arrived.contains(**reposted)); };
    while (!done() && limit.isActive() && preview)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_takenPageInput = nullptr;
    m_takingPageInput = false;
}

void EditorMarkdownMode::applyMarkdownFromPreview(const QString& markdown, EditorTextView& view)
{
    const MarkdownSourceSync::Replacement edit = MarkdownSourceSync::minimalEdit(view.string(), markdown);
    // With the page alone on screen the hidden text is not editable, yet the
    // page's edits are the user's: they reach the text all the same.
    const bool editable = view.isEditable();
    view.setEditable(true);
    view.breakUndoCoalescing();
    view.insertText(edit.text, edit.replaced);
    view.breakUndoCoalescing();
    view.setEditable(editable);
}

bool EditorMarkdownMode::editablePageHolds(const QWidget* focused) const
{
    return m_state.editable && m_preview && focused && m_preview->isAncestorOf(focused);
}

void EditorMarkdownMode::revealMarkdownSource(const QString& clicked)
{
    EditorTextView* view = textView();
    if (m_state.editable || !view)
        return;
    const auto range = MarkdownSourceSync::sourceRangeForClick(view->string(), clicked);
    if (!range)
        return;
    view->setSelectedRange(*range);
    m_editor.ensureCaretVisible();
    m_editor.focusEditorIfNeeded();
}

// ---- dialogs

std::optional<QString> EditorMarkdownMode::askForMarkdownURL()
{
    const auto answer = askForText(QStringLiteral("插入連結"), QStringLiteral("輸入連結網址："),
                                   QStringLiteral("https://"), 320);
    return answer ? MarkdownFormatting::parseLinkAddress(*answer) : std::nullopt;
}

std::optional<MarkdownFormatting::TableSize> EditorMarkdownMode::askForTableSize()
{
    const auto answer = askForText(QStringLiteral("插入表格"), QStringLiteral("欄數, 列數"), QStringLiteral("2, 2"), 120);
    return answer ? MarkdownFormatting::parseTableSize(*answer) : std::nullopt;
}

// ---- commands

namespace {

using namespace KeyEquivalents;
using EditorCommands::editorMark;

// The window's Markdown mode; none in a pane's editor, which a command reaches
// while the pane has the focus.
EditorMarkdownMode* modeOf(const EditorViewController& editor)
{
    return EditorFeatures::find<EditorMarkdownMode>(editor);
}

constexpr CommandCheckMark previewOnlyMark = &editorMark<[](const EditorViewController& editor) {
    const EditorMarkdownMode* mode = modeOf(editor);
    return mode && mode->preview() && mode->state().previewOnly;
}>;
constexpr CommandCheckMark editablePreviewMark = &editorMark<[](const EditorViewController& editor) {
    const EditorMarkdownMode* mode = modeOf(editor);
    return mode && mode->preview() && mode->state().editable;
}>;
constexpr CommandCheckMark rawHTMLMark = &editorMark<[](const EditorViewController&) { return EditorSettings::plainBool(rawHTMLKey); }>;
constexpr CommandCheckMark remoteImagesMark
    = &editorMark<[](const EditorViewController&) { return EditorSettings::plainBool(remoteImagesKey); }>;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = MarkdownCommandIds::markdownBold, .title = "粗體", .key = key(cmd, "b"), .toolbar = {.icon = "bold"}, .enabling = CommandEnabling::editable},
    {.id = MarkdownCommandIds::markdownItalic, .title = "斜體", .key = key(cmd, "i"), .toolbar = {.icon = "italic"}, .enabling = CommandEnabling::editable},
    {.id = MarkdownCommandIds::markdownInlineCode, .title = "行內程式碼", .toolbar = {.icon = "code"}, .enabling = CommandEnabling::editable},
    {.id = MarkdownCommandIds::markdownCodeBlock, .title = "程式碼區塊", .toolbar = {.icon = "file-code"}, .enabling = CommandEnabling::editable},
    {.id = MarkdownCommandIds::markdownLink, .title = "連結", .key = key(cmd, "k"), .toolbar = {.icon = "link"}, .enabling = CommandEnabling::editable},
    {.id = MarkdownCommandIds::markdownHeading, .title = "標題", .key = key(cmd, "1"), .toolbar = {.icon = "heading"}, .enabling = CommandEnabling::editable},
    {.id = MarkdownCommandIds::markdownList, .title = "清單", .key = key(shift | cmd, "l"), .toolbar = {.icon = "list"}, .enabling = CommandEnabling::editable},
    {.id = MarkdownCommandIds::markdownTask, .title = "工作清單", .toolbar = {.icon = "checkbox"}, .enabling = CommandEnabling::editable},
    {.id = MarkdownCommandIds::markdownQuote, .title = "引用", .toolbar = {.icon = "quote"}, .enabling = CommandEnabling::editable},
    {.id = MarkdownCommandIds::markdownTable, .title = "表格", .toolbar = {.icon = "table"}, .enabling = CommandEnabling::editable},
    {.id = MarkdownCommandIds::toggleMarkdownPreviewOnly, .title = "Markdown 純預覽", .key = key(opt | shift | cmd, "p"), .toolbar = {.icon = "eye-off"}, .checked = previewOnlyMark},
    {.id = MarkdownCommandIds::toggleMarkdownWYSIWYG, .title = "Markdown WYSIWYG", .toolbar = {.symbol = "rectangle.inset.filled"}, .checked = editablePreviewMark},
    {.id = MarkdownCommandIds::toggleMarkdownRemoteImages, .title = "允許遠端 Markdown 圖片", .checked = remoteImagesMark},
    {.id = MarkdownCommandIds::toggleMarkdownRawHTML, .title = "允許 Markdown 原始 HTML", .checked = rawHTMLMark},
    {.id = MarkdownCommandIds::toolbarMarkdownPreview, .title = "Markdown 預覽", .toolbar = {.icon = "eye"}},
};

} // namespace

void EditorMarkdownMode::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    // Sent while a pane has the focus, a command of the preview or the
    // formatting finds no mode there and does `inPane`.
    const auto add = [&](const char* selector, void (EditorMarkdownMode::*method)(),
                         void (*inPane)(const EditorViewController&)) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor, [method, inPane](const CommandContext& context) {
            if (EditorMarkdownMode* mode = modeOf(*context.editor))
                (mode->*method)();
            else if (inPane)
                inPane(*context.editor);
        });
    };
    // The preview beside the editor, also from preview-only mode; a beep for other documents.
    add(MarkdownCommandIds::toolbarMarkdownPreview, &EditorMarkdownMode::toolbarPreview, [](const EditorViewController& pane) {
        if (!pane.isMarkdownDocument())
            QApplication::beep();
    });
    add(MarkdownCommandIds::toggleMarkdownPreviewOnly, &EditorMarkdownMode::togglePreviewOnly, nullptr);
    add(MarkdownCommandIds::toggleMarkdownWYSIWYG, &EditorMarkdownMode::toggleEditablePreview, nullptr);
    // The page's settings are the user's, not the window's: flipped from a pane
    // too, and drawn again by the window's preview where there is one.
    for (const auto& [selector, settingKey] : {std::pair{MarkdownCommandIds::toggleMarkdownRawHTML, rawHTMLKey},
                                               std::pair{MarkdownCommandIds::toggleMarkdownRemoteImages, remoteImagesKey}}) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor, [settingKey](const CommandContext& context) {
            flipSetting(settingKey);
            if (EditorMarkdownMode* mode = modeOf(*context.editor))
                mode->updateMarkdownPreview();
        });
    }

    const std::pair<const char*, const char*> formatting[] = {
        {MarkdownCommandIds::markdownBold, "bold"},          {MarkdownCommandIds::markdownItalic, "italic"},
        {MarkdownCommandIds::markdownInlineCode, "code"},    {MarkdownCommandIds::markdownCodeBlock, "codeblock"},
        {MarkdownCommandIds::markdownLink, "link"},          {MarkdownCommandIds::markdownHeading, "heading"},
        {MarkdownCommandIds::markdownList, "list"},          {MarkdownCommandIds::markdownTask, "task"},
        {MarkdownCommandIds::markdownQuote, "quote"},        {MarkdownCommandIds::markdownTable, "table"},
    };
    for (const auto& [selector, action] : formatting) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor,
                     [name = QString::fromLatin1(action)](const CommandContext& context) {
                         if (EditorMarkdownMode* mode = modeOf(*context.editor))
                             mode->applyMarkdownAction(name);
                     });
    }
}
