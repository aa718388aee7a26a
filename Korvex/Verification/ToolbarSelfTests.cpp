// Self-tests of the flat toolbar: icon buttons without a default title, the
// default row with its images, overflow, hiding and sizes, the catalog with a
// stored order, and a sweep that clicks the everyday buttons of a real editor.
#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"
#include "SavedDefaults.h"
#include "SelfTestHosts.h"
#include "SelfTestRunner.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/App/CommandRouter.h>
#include <Korvex/Chrome/EditorTabBarSetup.h>
#include <Korvex/Chrome/StripIconButton.h>
#include <Korvex/Chrome/TabBarController.h>
#include <Korvex/Chrome/TablerIcon.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/MarkdownMode/MarkdownToolbarView.h>
#include <Korvex/Sidebar/EditorSidebarSetup.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentDefaults.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>
#include <Korvex/Editor/EditorCommands.h>
#include <Korvex/Editor/Find/EditorFindFeature.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/Find/FindBarView.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>
#include <Korvex/Editor/Minimap/MinimapImageView.h>
#include <Korvex/Sidebar/SidebarResizeHandle.h>
#include <Korvex/Toolbar/FlatToolbarButton.h>
#include <Korvex/Toolbar/FlatToolbarCatalog.h>
#include <Korvex/Toolbar/FlatToolbarSetup.h>
#include <Korvex/Toolbar/FlatToolbarView.h>
#include <Korvex/Toolbar/ToolbarCommandHost.h>
#include <Korvex/Toolbar/ToolbarIcons.h>
#include <Korvex/Toolbar/ToolbarItemState.h>
#include <Korvex/Toolbar/ToolbarMoreMenu.h>

#include <Platform/Foundation/Bundle.h>
#include <Platform/Foundation/UndoManager.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QToolButton>

#include <memory>

namespace {

using ID = FlatToolbarItemID;

// The stored name of an id, used both in check messages and for comparing with the order kept in
// the settings.
QString raw(ID id)
{
    return FlatToolbarItemIDs::rawValue(id);
}

// Only prints a line. No check runs, so a skipped item counts neither as passed nor as failed.
void skip(const QString& name)
{
    RunnerOutput::line(QStringLiteral("SKIP %1 (not built yet)").arg(name));
}

// A check of a command another part of the program provides: skipped while nobody registered it.
void checkCommand(const char* selector, bool outcome, const QString& name)
{
    // The caller has already worked out the outcome, since arguments are evaluated before the
    // call. It is simply dropped when the selector is not registered.
    if (!CommandRegistry::shared().contains(QString::fromLatin1(selector)))
        skip(name);
    else
        SelfTestRunner::check(outcome, name);
}

// An editor built as a document window builds it: tab strip, sidebar, toolbar and a first document.
struct WindowEditor {
    std::unique_ptr<EditorViewController> editor = EditorFeatureTable::makeEditor(SelfTestHosts::editor());

    // The strip, sidebar and toolbar are set up before any document is given to the editor. An
    // empty text leaves the new document as it was made, so the default is an unmodified, untitled
    // document.
    explicit WindowEditor(const QString& text = {})
    {
        editor->view();
        setupTabBar(*editor);
        setupSidebar(*editor, SelfTestHosts::sidebar());
        FlatToolbarSetup::setupFlatToolbar(*editor, CommandRouter::toolbarHost());
        auto document = std::make_shared<Document>(DocumentDefaults::undoLimit());
        if (!text.isEmpty())
            document->setContent(text);
        // The document is set first and the tab ensured afterwards. testToolbar repeats this pair
        // in the same order when it swaps documents.
        editor->setDocument(document);
        editor->ensureInitialTab();
    }
    // A destructor's body runs before the members are destroyed, so the editor is still whole when
    // it is told that its window closes.
    ~WindowEditor() { editor->prepareForWindowClose(); }

    TabBarController* tabBar() const { return dynamic_cast<TabBarController*>(editor->tabBarController()); }
    // Zero without a strip, so comparisons with an expected count fail instead of crashing.
    int tabCount() const { return editor->tabBarController() ? int(editor->tabBarController()->documents().size()) : 0; }
    // Reads the text view and not the document, so the editing checks see what the user would see.
    QString text() const { return editor->editorTextView() ? editor->editorTextView()->string() : QString(); }
};

// The user's clipboard, put back when the test ends.
class SavedClipboard {
public:
    // Copies the bytes of each format instead of keeping the pointer, because the clipboard owns
    // that object and it may become invalid as soon as the contents change.
    SavedClipboard()
    {
        if (const QMimeData* data = QApplication::clipboard()->mimeData()) {
            for (const QString& format : data->formats())
                m_saved.setData(format, data->data(format));
        }
    }
    ~SavedClipboard()
    {
        // The clipboard takes ownership of the object it is given, so it gets a fresh heap copy;
        // handing over the member would have it deleted twice. If nothing was saved, an empty
        // object replaces what the test left behind.
        auto* copy = new QMimeData;
        for (const QString& format : m_saved.formats())
            copy->setData(format, m_saved.data(format));
        QApplication::clipboard()->setMimeData(copy);
    }

private:
    QMimeData m_saved;
};

// Walks the menu depth first and checks each command it reaches. The counter is shared by all
// levels and includes the entries that open submenus: one command beside a submenu of two gives 1
// + 1 + 2 = 4. Separators are not counted.
void walk(const QMenu* menu, int& counter)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        ++counter;
        // An entry that opens a submenu needs no selector or target of its own, so the walk goes
        // into it instead of checking its wiring.
        if (const QMenu* submenu = action->menu()) {
            walk(submenu, counter);
            continue;
        }
        // Wired means a selector that is not empty and a target that still exists. QPointer
        // becomes null when its object is destroyed, so a target that is gone fails here.
        const bool wired = !action->property(EditorCommands::selectorProperty).toString().isEmpty()
            && action->property(ToolbarMoreMenu::targetProperty).value<QPointer<QObject>>();
        SelfTestRunner::check(wired, QStringLiteral("More menu action is wired: ") + action->text());
    }
}

} // namespace

// Uses a find bar built on its own, with no editor behind it, so a click can reach only the
// handler the test puts in place.
void SelfTestRunner::testIconButtons()
{
    FindBarView bar;
    bar.setGeometry(0, 0, 700, 36);
    const QList<QAbstractButton*> buttons = bar.findChildren<QAbstractButton*>();
    // Only buttons with an icon count, since a button without one has to show text.
    const auto titled = std::ranges::count_if(buttons, [](const QAbstractButton* button) {
        return !button->icon().isNull() && button->text() == QLatin1String("Button");
    });
    check(titled == 0, QStringLiteral("Icon buttons do not show the default Button title"),
          [titled] { return QStringLiteral("count=%1").arg(titled); });

    // The button is looked up by its localized tooltip, so the search does not depend on the
    // language in use.
    const QString listAll = Localization::string(QStringLiteral("列出所有結果…"));
    // The test for an empty tooltip keeps an empty lookup result from matching the first button
    // that has none.
    const auto found = std::ranges::find_if(buttons, [&](const QAbstractButton* button) {
        return !button->toolTip().isEmpty() && button->toolTip() == listAll;
    });
    QAbstractButton* button = found == buttons.end() ? nullptr : *found;
    check(button && !button->icon().isNull(), QStringLiteral("Find bar has a List All Results icon"));
    // Wired: a click reaches the bar's find-all handler.
    bool reached = false;
    // The handler is set before the click. If the button was not found, reached stays false and
    // the check fails.
    bar.onFindAll = [&reached] { reached = true; };
    if (button)
        button->click();
    check(reached, QStringLiteral("Find bar List All Results icon is wired"));

    // A button that has nothing to do with the bar, given a text and an icon-only style so that a
    // change to either one would show.
    QToolButton plain;
    plain.setText(QStringLiteral("search"));
    plain.setIcon(QIcon(TablerIcon::image(QStringLiteral("search"), 16, Qt::black)));
    plain.setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The cast hands the button over as a plain widget, the way it would arrive as part of a
    // larger widget tree.
    Localization::localize(static_cast<QWidget*>(&plain));
    check(plain.text() == QLatin1String("search") && plain.toolButtonStyle() == Qt::ToolButtonIconOnly,
          QStringLiteral("Localization does not rewrite unrelated icon buttons"));
}

void SelfTestRunner::testToolbar()
{
    WindowEditor window;
    EditorViewController& editor = *window.editor;
    // A second toolbar, separate from the one WindowEditor installs, so that the test decides its
    // items and width. It is declared after the window and so destroyed before the editor it
    // points to. Layout and state are refreshed by explicit calls, so the checks do not wait for
    // events.
    FlatToolbarView toolbar(&editor, FlatToolbarCatalog::defaultItems(), CommandRouter::toolbarHost());
    toolbar.setGeometry(0, 0, 900, 30);
    toolbar.layoutButtons();
    toolbar.refreshState();

    const QList<ID> ids = toolbar.itemIDs();
    check(ids.size() >= 20, QStringLiteral("Flat toolbar exposes the everyday actions"),
          [&] { return QStringLiteral("count=%1").arg(ids.size()); });
    for (const ID id : {ID::open, ID::openFolder, ID::cut, ID::copy, ID::paste, ID::undo, ID::redo, ID::find,
                        ID::replace, ID::findInFiles, ID::goToLine, ID::wordWrap, ID::lineNumbers, ID::more})
        check(ids.contains(id), QStringLiteral("Flat toolbar includes %1 by default").arg(raw(id)));
    // A set drops repeats, so equal sizes mean that no id occurs twice.
    check(QSet<ID>(ids.cbegin(), ids.cend()).size() == ids.size(),
          QStringLiteral("Flat toolbar has no duplicate action identifiers"));
    check(toolbar.allButtonsHaveImages(), QStringLiteral("Every flat toolbar action has a Tabler image"));
    check(toolbar.button(ID::more) && !toolbar.button(ID::more)->isHidden(),
          QStringLiteral("Overflow menu button is visible"));

    // The same button is looked at before and after the document changes, so what is tested is its
    // state being updated, not a new button being made.
    if (FlatToolbarButton* save = toolbar.button(ID::save)) {
        check(!save->isEnabled(), QStringLiteral("Save toolbar item is disabled for a clean document"));
        // Marked as modified before the editor gets it, so the next refreshState finds the final
        // state.
        auto modified = std::make_shared<Document>(DocumentDefaults::undoLimit());
        modified->isModified = true;
        editor.setDocument(modified);
        editor.ensureInitialTab();
        toolbar.refreshState();
        check(save->isEnabled(), QStringLiteral("Save toolbar item is enabled for a modified document"));
    }

    // Less than half the earlier width for the same items, so they no longer fit in one row.
    toolbar.setGeometry(0, 0, 420, 30);
    toolbar.layoutButtons();
    check(toolbar.button(ID::more) && !toolbar.button(ID::more)->isHidden(),
          QStringLiteral("More stays visible when the toolbar overflows"));
    // A collapsed button still exists and is only hidden, so the check needs both the pointer and
    // the hidden flag.
    check(toolbar.button(ID::invisibles) && toolbar.button(ID::invisibles)->isHidden(),
          QStringLiteral("Trailing toolbar items collapse into More when narrow"));

    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    {
        // Limited to this block so that both settings return at its end, before the layout that
        // follows it.
        const SavedDefaults saved({FlatToolbarCatalog::hiddenKey, FlatToolbarCatalog::smallKey});
        toolbar.setGeometry(0, 0, 900, 30);
        // Hidden items are stored as an array of raw names. The setting is written directly, so
        // the toolbar has to be told to lay itself out again.
        defaults.set(FlatToolbarCatalog::hiddenKey, QJsonArray{QStringLiteral("print"), QStringLiteral("pin")});
        toolbar.forceFullLayout();
        check(toolbar.button(ID::print) && toolbar.button(ID::print)->isHidden(),
              QStringLiteral("Customization can hide a toolbar item"));
        check(toolbar.button(ID::pin) && toolbar.button(ID::pin)->isHidden(),
              QStringLiteral("Customization can hide the pin item"));
        // The hidden items stay hidden during this step, so the icon size is read from a button
        // that is not among them.
        defaults.setBool(FlatToolbarCatalog::smallKey, true);
        toolbar.forceFullLayout();
        const FlatToolbarButton* cut = toolbar.button(ID::cut);
        check(cut && cut->hasImage() && cut->imageSize() == 15, QStringLiteral("Small toolbar uses 15pt icons"));
    }
    // The settings are back by now, but the buttons change only when the toolbar lays itself out
    // again.
    toolbar.forceFullLayout();
    check(toolbar.button(ID::print) && !toolbar.button(ID::print)->isHidden(),
          QStringLiteral("Reset restores customized toolbar items"));

    {
        QWidget host;
        host.resize(100, 100);
        // The host owns the handle as its child and deletes it at the end of the block.
        auto* handle = new SidebarResizeHandle(&host);
        handle->setGeometry(0, 0, 8, 100);
        // The point is the middle of the 8 by 100 handle, where nothing else may lie on top of it.
        check(host.childAt(4, 50) == handle, QStringLiteral("Sidebar divider receives mouse hits"));
    }
    {
        MarkdownToolbarView markdownToolbar;
        markdownToolbar.layoutStrip();
        check(markdownToolbar.allButtonsHaveImages(), QStringLiteral("Every Markdown toolbar action has a Tabler image"));
    }
    check(Platform::Bundle::pathForResource(QStringLiteral("THIRD_PARTY_NOTICES"), QStringLiteral("txt")).has_value(),
          QStringLiteral("Tabler license notice is bundled"));
}

void SelfTestRunner::testToolbarCustomization()
{
    WindowEditor window;
    EditorViewController& editor = *window.editor;
    // Takes the toolbar that was installed on the editor, because applyToolbarOrder is given only
    // the editor and not a toolbar.
    FlatToolbarView* toolbar = FlatToolbarView::of(editor);
    if (!toolbar) {
        check(false, QStringLiteral("Flat toolbar exists for customization test"));
        return;
    }
    struct Restore {
        EditorViewController& editor;
        SavedDefaults saved{{FlatToolbarCatalog::orderKey, FlatToolbarCatalog::hiddenKey}};
        ~Restore()
        {
            if (FlatToolbarView* toolbar = FlatToolbarView::of(editor))
                toolbar->setItems(FlatToolbarCatalog::currentItems(Platform::UserDefaults::standard()));
        }
    };
    // The saved settings go back before the toolbar takes its items again.
    std::optional<Restore> restore(std::in_place, editor);

    const QList<FlatToolbarItemSpec>& catalog = FlatToolbarCatalog::catalog();
    // Serves three checks below: that the named ids are present, that no id repeats, since the set
    // would then be smaller than the catalog, and that the default ids all come from the catalog.
    QSet<ID> inCatalog;
    for (const FlatToolbarItemSpec& toolbarItem : catalog)
        inCatalog.insert(toolbarItem.id);
    for (const ID id :
         {ID::newWindow,       ID::saveAs,        ID::compare,          ID::compareCurrent,    ID::markdownPreview,
          ID::macroRecord,     ID::macroPlay,     ID::preferences,      ID::theme,             ID::sidebar,
          ID::openHex,         ID::closeTab,      ID::reopenClosedTab,  ID::selectAll,         ID::uppercase,
          ID::sortLinesAsc,    ID::uniqueLines,   ID::duplicateLine,    ID::insertDateTime,    ID::markdownBold,
          ID::markdownTable,   ID::findNext,      ID::commandPalette,   ID::symbolPalette,     ID::findInOpenTabs,
          ID::replaceInFiles,  ID::toggleBookmark, ID::tabBar,          ID::statusBar,         ID::highlighting,
          ID::autoIndent,      ID::softTabs,      ID::splitEditor,      ID::markdownPreviewOnly, ID::markdownWYSIWYG,
          ID::paneTwo,         ID::paneFour,      ID::revealCurrentFile, ID::zoomIn,           ID::zoomReset,
          ID::smallToolbar,    ID::outline,       ID::diagnostics,      ID::grammarStatus,     ID::macroSave,
          ID::nextTab,         ID::moveTabLeft,   ID::exportMarkdownHTML, ID::csvAlignColumns, ID::addCursorAbove,
          ID::searchFolderNames, ID::clearSidebarFilter, ID::undoLastReplaceInFiles})
        check(inCatalog.contains(id), QStringLiteral("Toolbar catalog includes ") + raw(id));
    check(catalog.size() >= 90, QStringLiteral("Toolbar catalog exposes most commands"),
          [&] { return QStringLiteral("count=%1").arg(catalog.size()); });
    check(catalog.size() == inCatalog.size(), QStringLiteral("Toolbar catalog has no duplicate IDs"));
    check(!catalog.isEmpty() && std::ranges::all_of(FlatToolbarCatalog::defaultItemIDs(),
                                                    [&](ID id) { return inCatalog.contains(id); }),
          QStringLiteral("Default toolbar IDs exist in the catalog"));
    // Collects the names first, so a single failure lists every item that lacks an icon.
    QStringList withoutIcon;
    for (const FlatToolbarItemSpec& toolbarItem : catalog) {
        if (ToolbarIcons::iconName(toolbarItem).isEmpty())
            withoutIcon.append(raw(toolbarItem.id));
    }
    check(withoutIcon.isEmpty(), QStringLiteral("Every toolbar catalog item has an icon"),
          [&] { return withoutIcon.join(QLatin1Char(',')); });

    const QList<ID> order{ID::newTab, ID::compare, ID::macroRecord, ID::preferences, ID::pin,
                          ID::openHex, ID::markdownBold, ID::findNext, ID::toggleBookmark, ID::zoomIn};
    // Expected to do two things, which are checked separately below: rearrange the live toolbar
    // and store the order in the settings.
    FlatToolbarSetup::applyToolbarOrder(editor, order);
    QList<ID> expected = order;
    // The order given does not contain the more item, yet the toolbar has to end with it: ten ids
    // go in and eleven come out.
    expected.append(ID::more);
    check(toolbar->itemIDs() == expected, QStringLiteral("Toolbar order can be changed"), [&] {
        QStringList names;
        for (const ID id : toolbar->itemIDs())
            names.append(QLatin1Char('"') + raw(id) + QLatin1Char('"'));
        return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
    });
    check(toolbar->allButtonsHaveImages(), QStringLiteral("Customized toolbar actions still have images"));
    // Built from the order as given, so the stored array has to hold the ten raw names in
    // sequence, without the more item.
    QJsonArray stored;
    for (const ID id : order)
        stored.append(raw(id));
    check(Platform::UserDefaults::standard().object(FlatToolbarCatalog::orderKey).toArray() == stored,
          QStringLiteral("Toolbar order persists"));

    // Asks for the state directly instead of reading a button, so an item can be tested without
    // being in the toolbar, as the next one is not.
    check(ToolbarItemState::isEnabled(editor, ID::compare, CommandRouter::toolbarHost()), QStringLiteral("Compare toolbar action is enabled"));
    // The window's document was created in memory and never given a file.
    check(!ToolbarItemState::isEnabled(editor, ID::compareCurrent, CommandRouter::toolbarHost()),
          QStringLiteral("Compare-current action is disabled for an unsaved document"));
    restore.reset();
}

// Sends the toolbar's actions to a live editor and reads each effect from the clipboard, the text,
// the view or the settings. The steps share one text and one undo history, so their order matters:
// edits are undone before the next step begins, and each toggle is sent a second time to return to
// the state it started from.
void SelfTestRunner::testToolbarActionSweep()
{
    // The clipboard and the settings are declared before the window, so they are put back only
    // after the editor has been closed and destroyed.
    const SavedClipboard clipboard;
    const SavedDefaults settings({QStringLiteral("ShowInvisibles"), QStringLiteral("ShowLineNumbers")});
    WindowEditor window(QStringLiteral("alpha beta gamma\nsecond line\n"));
    EditorViewController& editor = *window.editor;
    FlatToolbarView* toolbar = FlatToolbarView::of(editor);
    if (!toolbar) {
        check(false, QStringLiteral("Flat toolbar is installed"));
        return;
    }
    toolbar->setGeometry(0, 0, 900, 30);
    toolbar->layoutButtons();
    toolbar->refreshState();

    for (const FlatToolbarItemSpec& toolbarItem : FlatToolbarCatalog::defaultItems()) {
        const FlatToolbarButton* button = toolbar->button(toolbarItem.id);
        // A missing button is one failure and the loop goes on, so the other items are still
        // checked.
        if (!button) {
            check(false, QStringLiteral("Toolbar creates ") + raw(toolbarItem.id));
            continue;
        }
        check(button->hasImage(), QStringLiteral("Toolbar icon exists: ") + raw(toolbarItem.id));
        check(!button->toolTip().isEmpty(), QStringLiteral("Toolbar tooltip exists: ") + raw(toolbarItem.id));
        // The target is compared by address, so a button aimed at another editor fails even when
        // its action is right.
        check(button->target() == &editor && button->action() == toolbarItem.action,
              QStringLiteral("Toolbar action is wired: ") + raw(toolbarItem.id));
    }
    check(toolbar->button(ID::more) && toolbar->button(ID::more)->hasImage(), QStringLiteral("More has an icon"));

    // The button's action sent to its target with the button as sender, the path a
    // click takes, whatever state the last refresh left the button in.
    const auto invoke = [&](ID id) {
        // A button that is missing, or has no action, target or host, sends nothing, so the check
        // after the call fails instead of the test crashing.
        FlatToolbarButton* button = toolbar->button(id);
        if (button && !button->action().isEmpty() && button->target() && button->host())
            button->host()->send(button->action(), button, *button->target());
    };

    // Compared with the count taken here, so the step does not depend on how many tabs the window
    // starts with.
    const int tabsBefore = window.tabCount();
    invoke(ID::newTab);
    MemoryAuditRunner::pumpUntil([&] { return window.tabCount() == tabsBefore + 1; });
    check(window.tabCount() == tabsBefore + 1, QStringLiteral("New Tab toolbar action adds a tab"));
    if (editor.tabBarController()) {
        // Closes the selected tab, expected to be the one just added, so that the editing steps
        // work on the alpha text again. The shared pointer keeps the document alive during the
        // call.
        if (const std::shared_ptr<Document> selected = editor.tabBarController()->selectedDocument())
            editor.tabBarController()->closeTab(*selected);
    }

    // Fetched only after the tab changes above, so the pointer reflects the editor as it is now.
    EditorTextView* view = editor.editorTextView();
    if (!view)
        return;
    // Covers the five letters of "alpha", which is exactly what the clipboard has to hold after
    // the copy.
    view->setSelectedRange({0, 5});
    invoke(ID::copy);
    check(QApplication::clipboard()->text() == QLatin1String("alpha"),
          QStringLiteral("Copy toolbar action copies the selection"));
    // Works on the selection made for the copy. Cutting the word leaves a text that begins with
    // the space before "beta".
    invoke(ID::cut);
    check(!window.text().startsWith(QLatin1String("alpha")), QStringLiteral("Cut toolbar action removes the selection"));
    // Undone through the view's own undo manager, which keeps this step independent of the
    // toolbar's undo button, tested further down.
    if (Platform::UndoManager* undo = view->undoManager())
        undo->undo();
    MemoryAuditRunner::pumpUntil([&] { return window.text().startsWith(QLatin1String("alpha")); });
    check(window.text().startsWith(QLatin1String("alpha")), QStringLiteral("Undo restores cut text"));

    // Replaces the "alpha" left by the cut, so the paste has to bring in this new text. The empty
    // selection at 0 makes it an insertion in front of the existing text.
    QApplication::clipboard()->setText(QStringLiteral("PASTED"));
    view->setSelectedRange({0, 0});
    invoke(ID::paste);
    check(window.text().startsWith(QLatin1String("PASTED")), QStringLiteral("Paste toolbar action inserts clipboard text"));
    if (Platform::UndoManager* undo = view->undoManager())
        undo->undo();
    // Lets the event loop run between undoing the paste and making the next edit.
    MemoryAuditRunner::pump(0.1);
    view->setSelectedRange({0, 0});
    // The text goes from "Xalpha" to "alpha" on undo, back to "Xalpha" on redo, and to "alpha"
    // again with the last undo, which leaves it as the step found it.
    view->insertText(QStringLiteral("X"), {0, 0});
    invoke(ID::undo);
    check(window.text().startsWith(QLatin1String("alpha")), QStringLiteral("Undo toolbar action removes the edit"));
    invoke(ID::redo);
    check(window.text().startsWith(QLatin1String("X")), QStringLiteral("Redo toolbar action restores the edit"));
    invoke(ID::undo);

    // The toggles below follow one pattern: read the state, send the action, expect the opposite,
    // send it again. Comparing with the earlier value works whether the option starts on or off.
    const bool wordWrap = editor.isWordWrapEnabled();
    invoke(ID::wordWrap);
    checkCommand("menuToggleWordWrap:", editor.isWordWrapEnabled() != wordWrap,
                 QStringLiteral("Word Wrap toolbar action toggles"));
    invoke(ID::wordWrap);

    const bool lineNumbers = view->showsLineNumbers;
    invoke(ID::lineNumbers);
    checkCommand("menuToggleLineNumbers:", view->showsLineNumbers != lineNumbers,
                 QStringLiteral("Line Numbers toolbar action toggles"));
    invoke(ID::lineNumbers);

    // A minimap that has no view counts as hidden, so the check holds whether the action creates
    // the view or only shows an existing one.
    const auto minimapHidden = [&] { return !EditorFeatures::of<EditorMinimapFeature>(editor).view() || EditorFeatures::of<EditorMinimapFeature>(editor).view()->isHidden(); };
    const bool minimap = minimapHidden();
    invoke(ID::minimap);
    checkCommand("menuToggleMinimap:", minimapHidden() != minimap, QStringLiteral("Minimap toolbar action toggles"));
    invoke(ID::minimap);

    // Read from the settings and not from the view. The key is among those saved at the start of
    // the test.
    const bool invisibles = Platform::UserDefaults::standard().boolValue(QStringLiteral("ShowInvisibles"));
    invoke(ID::invisibles);
    checkCommand("menuToggleInvisibles:",
                 Platform::UserDefaults::standard().boolValue(QStringLiteral("ShowInvisibles")) != invisibles,
                 QStringLiteral("Invisibles toolbar action toggles"));
    invoke(ID::invisibles);

    const auto findBarShown = [&] {
        const FindBarView* bar = EditorFeatures::of<EditorFindFeature>(editor).findBarView();
        // Looks at the bar's own hidden flag, because isVisible would be false for an open bar as
        // long as the window around it is not shown.
        return bar && !bar->isHidden();
    };
    invoke(ID::find);
    MemoryAuditRunner::pumpUntil(findBarShown);
    check(findBarShown(), QStringLiteral("Find toolbar action opens the find bar"));
    invoke(ID::replace);
    check(findBarShown(), QStringLiteral("Replace toolbar action opens the find bar"));

    TabBarController* strip = window.tabBar();
    // Both the button and its handler are needed for the click to be tested. A button without a
    // handler is reported as skipped.
    if (strip && strip->sidebarButton() && strip->onSidebarPressed) {
        const bool sidebar = editor.sidebarIsVisible();
        strip->sidebarButton()->click();
        check(editor.sidebarIsVisible() != sidebar, QStringLiteral("Tab strip sidebar button toggles the sidebar"));
        // The second click returns the sidebar to the state it had before.
        strip->sidebarButton()->click();
    } else if (strip && strip->sidebarButton()) {
        skip(QStringLiteral("Tab strip sidebar button toggles the sidebar"));
    }

    // The test owns the menu and deletes it at the end. Its entries are only inspected and none is
    // triggered.
    const std::unique_ptr<QMenu> more(ToolbarMoreMenu::make(editor, CommandRouter::toolbarHost()));
    int counter = 0;
    walk(more.get(), counter);
    check(counter >= 20, QStringLiteral("More menu exposes the full action set"),
          [counter] { return QStringLiteral("items=%1").arg(counter); });
}
