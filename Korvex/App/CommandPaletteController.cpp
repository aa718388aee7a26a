#include "CommandPaletteController.h"

#include "AppDelegate.h"
#include "CommandPaletteSymbols.h"
#include "CommandRouter.h"
#include "MainMenuTree.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Korvex/App/CommandPaletteRows.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorHighlightFeature.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorHighlightFeature.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Highlighting/ProjectSymbolIndex.h>

#include <Platform/Foundation/Dispatch.h>
#include <Platform/UI/DialogPresentation.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>

namespace {

constexpr QSize contentSize{560, 360};
constexpr int listHeight = 294;
constexpr double rowFontPixels = 12.5;
constexpr int listInset = 4;
constexpr double rowHeight = double(listHeight - 2 * listInset) / CommandPaletteModel::maxRows;

// Point sizes here are pixel heights, as everywhere in the program.
QFont fontOfPixels(double pixels)
{
    QFont font = QApplication::font();
    font.setPointSizeF(pixels * 72.0 / 96.0);
    return font;
}


} // namespace

CommandPaletteController& CommandPaletteController::shared()
{
    static CommandPaletteController* palette = [] {
        auto* made = new CommandPaletteController();
        // A window must go before the application object does.
        qAddPostRoutine([] { delete &shared(); });
        return made;
    }();
    return *palette;
}

CommandPaletteController::CommandPaletteController()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CommandPalette"));
    setWindowTitle(Localization::string(QStringLiteral("命令面板")));
    setFixedSize(contentSize);
    buildUI();
}

void CommandPaletteController::buildUI()
{
    m_searchField = new QLineEdit(this);
    m_searchField->setGeometry(14, contentSize.height() - 316 - 28, 532, 28);
    m_searchField->setPlaceholderText(Localization::string(QStringLiteral("輸入命令或搜尋符號")));
    m_searchField->setAccessibleName(Localization::string(QStringLiteral("命令或符號搜尋")));
    m_searchField->setFont(fontOfPixels(13));
    m_searchField->installEventFilter(this);
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.setQuery(text);
        render();
    });

    m_listView = new QTextBrowser(this);
    m_listView->setGeometry(10, contentSize.height() - 10 - listHeight, 540, listHeight);
    m_listView->setFrameShape(QFrame::NoFrame);
    m_listView->viewport()->setAutoFillBackground(false);
    m_listView->setFocusPolicy(Qt::NoFocus);
    m_listView->setOpenLinks(false);
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listView->document()->setDocumentMargin(listInset);
    m_listView->setAccessibleName(Localization::string(QStringLiteral("命令清單")));
    connect(m_listView, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { handleLink(link); });
}

EditorViewController* CommandPaletteController::editor() const
{
    return m_editor;
}

void CommandPaletteController::show(EditorViewController* editor)
{
    open(editor, false);
}

void CommandPaletteController::showSymbols(EditorViewController* editor)
{
    open(editor, true);
}

void CommandPaletteController::open(EditorViewController* editor, bool symbolMode)
{
    m_editor = editor;
    m_isSymbolMode = symbolMode;
    if (symbolMode)
        ++m_symbolGeneration;
    setWindowTitle(Localization::string(symbolMode ? QStringLiteral("前往符號") : QStringLiteral("命令面板")));
    Localization::localize(this);
    m_model.setEntries(symbolMode ? buildSymbolEntries(editor) : buildCommandEntries(editor));
    m_searchField->clear();
    render();
    present();
    if (symbolMode)
        requestProjectSymbols(editor);
}

std::vector<CommandPaletteController::Entry> CommandPaletteController::buildCommandEntries(EditorViewController* editor) const
{
    std::vector<Entry> entries;
    const QPointer<EditorViewController> weakEditor(editor);
    for (const CommandPaletteRows::Row& row : CommandPaletteRows::commandRows()) {
        // The key this desktop binds to the same menu command.
        const QString detail = row.detail.isEmpty()
            ? QString()
            : MainMenuTree::keyFor(row.selector).keySequence().toString(QKeySequence::NativeText);
        entries.push_back({Localization::string(row.title), detail, [weakEditor, selector = row.selector] {
                               if (weakEditor)
                                   CommandRouter::send(selector, nullptr, *weakEditor);
                               else if (CommandRegistry::shared().find(selector, CommandReceiver::delegate))
                                   CommandRouter::send(selector);
                           }});
    }
    QList<EditorTheme> themes = EditorTheme::allThemes();
    themes += ThemeManager::shared().customEditorThemes();
    for (const EditorTheme& theme : std::as_const(themes)) {
        entries.push_back({Localization::format(QStringLiteral("套用主題：%@"), {theme.name}), QString(),
                           [theme] { ThemeManager::shared().setEditorTheme(theme); }});
    }
    return entries;
}

std::vector<CommandPaletteController::Entry> CommandPaletteController::buildSymbolEntries(EditorViewController* editor) const
{
    std::vector<Entry> entries;
    if (!editor || !editor->editorTextView())
        return entries;
    const QPointer<EditorViewController> weakEditor(editor);
    // The document's text, not a folded display: its lines are the ones goToLine takes.
    const QString text = editor->document() ? editor->document()->content() : editor->editorTextView()->string();
    for (const CommandPaletteSymbols::FileRow& row :
         CommandPaletteSymbols::fileRows(text, EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterLanguageKey())) {
        entries.push_back({row.title, row.detail, [weakEditor, line = row.line] {
                               if (weakEditor)
                                   weakEditor->goToLine(line);
                           }});
    }
    return entries;
}

void CommandPaletteController::requestProjectSymbols(EditorViewController* editor)
{
    const Document* document = editor ? editor->document().get() : nullptr;
    if (!document || !document->fileURL || !document->fileURL->isLocalFile())
        return;
    const QUrl shownFile = *document->fileURL;
    const QUrl root = ProjectSymbolIndex::root(shownFile);
    if (root.isEmpty())
        return;
    const quint64 generation = m_symbolGeneration;
    const QPointer<CommandPaletteController> palette(this);
    const QPointer<EditorViewController> weakEditor(editor);
    Platform::Dispatch::globalAsync([palette, weakEditor, generation, root, shownFile] {
        std::vector<CommandPaletteSymbols::ProjectRow> rows = CommandPaletteSymbols::projectRows(
            ProjectSymbolIndex::symbols(root, CommandPaletteSymbols::projectSymbolLimit), shownFile);
        Platform::Dispatch::mainAsync([palette, weakEditor, generation, rows = std::move(rows)] {
            if (!palette || !palette->m_isSymbolMode || palette->m_symbolGeneration != generation
                || !weakEditor || palette->m_editor != weakEditor)
                return;
            std::vector<Entry> entries;
            entries.reserve(rows.size());
            for (const CommandPaletteSymbols::ProjectRow& row : rows) {
                entries.push_back({row.title, row.detail, [path = row.path, line = row.line] {
                                       if (AppDelegate* delegate = AppDelegate::shared())
                                           delegate->openFile(path, line);
                                   }});
            }
            palette->m_model.appendEntries(std::move(entries));
            palette->render();
        });
    });
}

void CommandPaletteController::present()
{
    QWidget* editorWindow = m_editor && m_editor->isViewLoaded() ? m_editor->view()->window() : nullptr;
    if (editorWindow && editorWindow->isVisible()) {
        const QRect frame = editorWindow->frameGeometry();
        move(frame.center().x() - width() / 2, frame.top() + 80);
    }
    Platform::keepInFront(this, editorWindow);
    QWidget::show();
    raise();
    activateWindow();
    m_searchField->setFocus(Qt::OtherFocusReason);
    m_searchField->selectAll();
}

void CommandPaletteController::render()
{
    auto* document = m_listView->document();
    document->clear();
    QTextCursor cursor(document);
    for (int index = m_model.windowStart(); index < m_model.windowEnd(); ++index)
        appendRow(cursor, CommandPaletteModel::rowText(m_model.filtered(index)).chopped(1), index,
                  index == m_model.selectedIndex(), index == m_model.windowStart());
    // The drawn slice starts at the top; the view itself never scrolls.
    m_listView->moveCursor(QTextCursor::Start);
    m_listView->verticalScrollBar()->setValue(0);
}

void CommandPaletteController::appendRow(QTextCursor& cursor, const QString& text, int index, bool highlighted, bool first) const
{
    const QPalette colours = palette();
    QTextBlockFormat paragraph;
    // Rows of a fixed height, so that the eighteen drawn rows fill the list
    // exactly whatever the line spacing of the fonts that draw them.
    paragraph.setLineHeight(rowHeight, QTextBlockFormat::FixedHeight);
    if (highlighted)
        paragraph.setBackground(colours.highlight());
    QTextCharFormat characters;
    characters.setFont(fontOfPixels(rowFontPixels));
    characters.setForeground(highlighted ? colours.highlightedText() : colours.text());
    characters.setAnchor(true);
    characters.setAnchorHref(CommandPaletteModel::link(index).toString());
    characters.setFontUnderline(false);
    if (first)
        cursor.setBlockFormat(paragraph);
    else
        cursor.insertBlock(paragraph);
    cursor.insertText(text, characters);
}

bool CommandPaletteController::handleLink(const QUrl& link)
{
    const std::optional<int> row = m_model.rowForLink(link);
    if (!row)
        return false;
    m_model.select(*row);
    executeSelected();
    return true;
}

void CommandPaletteController::executeSelected()
{
    const std::function<void()> action = m_model.selectedAction();
    dismiss();
    if (action)
        Platform::Dispatch::mainAsync(action);
}

void CommandPaletteController::dismiss()
{
    hide();
    if (m_editor)
        m_editor->focusEditorIfNeeded();
    m_editor = nullptr;
}

bool CommandPaletteController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_searchField || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
        m_model.moveUp();
        render();
        return true;
    case Qt::Key_Down:
        m_model.moveDown();
        render();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        executeSelected();
        return true;
    case Qt::Key_Escape:
        dismiss();
        return true;
    default:
        return false;
    }
}
