#include <tests/support/EventWait.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Editor/Language/CompletionPanelController.h>
#include <Korvex/Editor/Language/CompletionTableView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/Language/GrammarStatusPanelController.h>
#include <Korvex/Editor/Language/LanguageDecorations.h>
#include <Korvex/Editor/Language/LanguageListPanelController.h>
#include <Korvex/Editor/Language/PanelPlacement.h>
#include <Korvex/Editor/Language/RenamePrompt.h>

#include <Platform/Foundation/UserDefaults.h>

#include <Korvex/Highlighting/GrammarCatalog.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using Platform::TextRange;
using namespace LanguageDecorations;

namespace {

const ThemeColors theme{{QStringLiteral("error"), QStringLiteral("#ff0000")},
                        {QStringLiteral("warning"), QStringLiteral("#ffaa00")},
                        {QStringLiteral("constant"), QStringLiteral("#111111")},
                        {QStringLiteral("type"), QStringLiteral("#222222")},
                        {QStringLiteral("regex"), QStringLiteral("#333333")},
                        {QStringLiteral("foreground"), QStringLiteral("#444444")}};

LSPDiagnostic diagnostic(qsizetype location, qsizetype length, qint64 severity)
{
    return {TextRange{location, length}, severity, QStringLiteral("message")};
}

} // namespace

TEST(LanguageDecorationsTest, SemanticTokenTypesTakeTheirThemeColours)
{
    struct Case {
        const char* type;
        const char* key;
        std::optional<QColor> color;
    };
    const Case cases[] = {
        {"enumMember", "constant", QColor("#111111")},
        {"namespace", "type", QColor("#222222")},
        {"concept", "type", QColor("#222222")},
        {"regexp", "regex", QColor("#333333")},
        {"modifier", "keyword", QColor("#444444")},  // no "keyword" in the theme: its foreground
        {"lifetime", "foreground", QColor("#444444")},
        {"decorator", "decorator", QColor("#444444")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(semanticTokenColorKey(QString::fromLatin1(c.type)), QString::fromLatin1(c.key)) << c.type;
        EXPECT_EQ(semanticTokenColor(QString::fromLatin1(c.type), theme), c.color) << c.type;
    }
    EXPECT_EQ(semanticTokenColor(QStringLiteral("string"), {}), QColor("#d4d4d4"));
    EXPECT_EQ(semanticTokenColor(QStringLiteral("string"), {{QStringLiteral("string"), QStringLiteral("blue-ish")}}),
              std::nullopt);

    // Tokens outside the text are skipped; a type whose colour does not parse keeps the syntax colour.
    const ThemeColors broken{{QStringLiteral("comment"), QStringLiteral("nope")}, {QStringLiteral("type"), QStringLiteral("#222222")}};
    const auto runs = semanticTokenOverlays({{TextRange{0, 3}, QStringLiteral("class")},
                                             {TextRange{4, 2}, QStringLiteral("comment")},
                                             {TextRange{8, 5}, QStringLiteral("class")}},
                                            10, broken);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].range, (TextRange{0, 3}));
    EXPECT_EQ(runs[0].style.foreground, QColor("#222222"));
}

TEST(LanguageDecorationsTest, DiagnosticsAreThickUnderlinesInTheSeverityColourClampedToTheText)
{
    const QString text = QStringLiteral("int a = ;\nreturn\n");
    EXPECT_EQ(diagnosticColor(0, theme), QColor("#ff0000"));   // 0 and negatives count as errors
    EXPECT_EQ(diagnosticColor(-3, theme), QColor("#ff0000"));
    EXPECT_EQ(diagnosticColor(2, theme), QColor("#ffaa00"));
    EXPECT_EQ(diagnosticColor(4, {}), QColor("#f14c4c"));
    EXPECT_EQ(diagnosticColor(2, {{QStringLiteral("warning"), QStringLiteral("yellowish")}}), QColor(255, 59, 48));

    const auto runs = diagnosticOverlays({diagnostic(4, 1, 1), diagnostic(10, 40, 2), diagnostic(8, 0, 1),
                                          diagnostic(9, 0, 1), diagnostic(200, 3, 1)},
                                         Platform::TextStorage(text), theme);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].range, (TextRange{4, 1}));
    EXPECT_EQ(runs[0].style.underline, Platform::UnderlineStyle::Thick);
    EXPECT_EQ(runs[0].style.underlineColor, QColor("#ff0000"));
    EXPECT_FALSE(runs[0].style.foreground.isValid());
    // An answer for a longer, older text ends at the text's end.
    EXPECT_EQ(runs[1].range, (TextRange{10, 7}));
    EXPECT_EQ(runs[1].style.underlineColor, QColor("#ffaa00"));
    // A point diagnostic marks the character after it; one at a line's end, or past the text, nothing.
    EXPECT_EQ(runs[2].range, (TextRange{8, 1}));
}

TEST(LanguageDecorationsTest, LineAndColumnAreOneBasedAndClamped)
{
    const QString text = QStringLiteral("ab\ncd");
    EXPECT_EQ(lineAndColumn(-5, text), (LineColumn{1, 1}));
    EXPECT_EQ(lineAndColumn(3, text), (LineColumn{2, 1}));
    EXPECT_EQ(lineAndColumn(99, text), (LineColumn{2, 3}));
}

TEST(LanguageDecorationsTest, SymbolKindsHaveNamesOnlyInsideTheProtocolRange)
{
    EXPECT_EQ(symbolKindName(std::nullopt), std::nullopt);
    EXPECT_EQ(symbolKindName(0), std::nullopt);
    EXPECT_EQ(symbolKindName(27), std::nullopt);
    EXPECT_EQ(symbolKindName(22), Localization::string(QStringLiteral("列舉成員")));
    EXPECT_EQ(symbolKindName(1), Localization::string(QStringLiteral("檔案")));
    EXPECT_EQ(symbolKindName(26), Localization::string(QStringLiteral("型別參數")));

}

TEST(LanguageDecorationsTest, PythonOutlineListsDefinitionsAndSelectsTheirNames)
{
    // Calls inside the bodies are tags-query matches too; only definitions
    // belong in the outline, and a row leads to the name, not the whole body.
    const QString text = QStringLiteral("class Holder(object):\n"
                                        "    def add(self, item):\n"
                                        "        self.items.append(item)\n"
                                        "        return ', '.join(min(self.items))\n"
                                        "\n"
                                        "def main():\n"
                                        "    Holder().add(1)\n");
    const auto outline = outlineFromTreeSitter(TreeSitterHighlighter::shared().symbols(text, QStringLiteral("py")));
    QStringList names;
    for (const LSPDocumentSymbol& symbol : outline)
        names.append(symbol.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Holder"), QStringLiteral("add"), QStringLiteral("main")}));
    ASSERT_EQ(outline.size(), 3);
    EXPECT_EQ(outline[0].detail, QStringLiteral("class"));
    EXPECT_EQ(outline[0].kind, std::nullopt);
    EXPECT_TRUE(outline[0].children.isEmpty());
    EXPECT_EQ(outline[0].selectionRange, (TextRange{6, 6}));
    EXPECT_EQ(outline[0].range, (TextRange{0, text.indexOf(QStringLiteral("\n\ndef main")) }));
    EXPECT_EQ(outline[1].selectionRange, (TextRange{text.indexOf(QStringLiteral("add(")), 3}));
}

TEST(LanguageDecorationsTest, WorkspaceDiagnosticsListByPathThenLineKeepingTheirOrder)
{
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/p/b.md"));
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/p/a.md"));
    LSPDiagnostic first = diagnostic(5, 1, 2);
    first.message = QStringLiteral("first");
    LSPDiagnostic second = diagnostic(3, 1, 2);
    second.message = QStringLiteral("second");
    QList<WorkspaceDiagnostic> list =
        located(b, {diagnostic(9, 1, 1), first, second}, Platform::TextStorage(QStringLiteral("x\nyyyyyyyy\n")));
    list += located(a, {diagnostic(0, 1, 1)}, Platform::TextStorage(QStringLiteral("x")));
    sortWorkspaceDiagnostics(list);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].url, a);
    // All three of b.md sit on line 2: they keep the order they were reported in.
    EXPECT_EQ((std::pair{list[1].line, list[1].column}), (std::pair<qsizetype, qsizetype>{2, 8}));
    EXPECT_EQ(list[2].diagnostic.message, QStringLiteral("first"));
    EXPECT_EQ(list[3].diagnostic.message, QStringLiteral("second"));
    EXPECT_EQ((std::pair{list[3].line, list[3].column}), (std::pair<qsizetype, qsizetype>{2, 2}));
}

TEST(LanguageDecorationsTest, StatusBarNamesLanguagesByExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "Plain Text"}, {"TXT", "Plain Text"}, {"xyz", "XYZ"}, {"MM", "Objective-C"}, {"hpp", "C++"},
        {"plist", "XML"}, {"less", "SCSS"}, {"mkd", "Markdown"}, {"r", "R"},
    };
    for (const auto& [extension, name] : cases)
        EXPECT_EQ(EditorViewController::languageDisplayName(QString::fromLatin1(extension)), QString::fromLatin1(name)) << extension;
}

TEST(PanelPlacementTest, PanelsStayOnTheAvailableAreaBesideTheCaret)
{
    const QRectF screen(0, 0, 1400, 900);
    // Room below: the list opens under the caret.
    EXPECT_EQ(PanelPlacement::listFrame(QRectF(100, 100, 1, 16), screen), QRectF(100, 116, 520, 320));
    // Near the bottom it opens above (4 points off), near the right edge it ends 8 points inside.
    EXPECT_EQ(PanelPlacement::listFrame(QRectF(1300, 800, 1, 16), screen), QRectF(1400 - 528, 800 - 4 - 320, 520, 320));
    // No screen: the first guess stands.
    EXPECT_EQ(PanelPlacement::listFrame(QRectF(1300, 800, 1, 16), QRectF()), QRectF(1300, 816, 520, 320));
    // Room neither below nor above (a caret near the top of a window low on a
    // short screen), or a caret scrolled out of view: the list stays on the area.
    const QRectF shortScreen(0, 0, 1400, 500);
    EXPECT_EQ(PanelPlacement::listFrame(QRectF(100, 180, 1, 16), shortScreen), QRectF(100, 8, 520, 320));
    EXPECT_EQ(PanelPlacement::listFrame(QRectF(100, -400, 1, 16), screen), QRectF(100, 8, 520, 320));
    EXPECT_EQ(PanelPlacement::listFrame(QRectF(100, 2000, 1, 16), screen), QRectF(100, 900 - 8 - 320, 520, 320));
    EXPECT_EQ(PanelPlacement::listFrame(QRectF(100, 100, 1, 16), QRectF(0, 0, 1400, 300)), QRectF(100, 8, 520, 320));

    EXPECT_EQ(PanelPlacement::hoverFrame(QRectF(100, 100, 1, 16), screen, 70), QRectF(107, 100, 480, 70));
    EXPECT_EQ(PanelPlacement::hoverFrame(QRectF(1200, 880, 1, 16), screen, 100), QRectF(1200 - 486, 900 - 8 - 100, 480, 100));
    // A screen that starts at an offset (a second monitor) keeps the panel on it.
    const QRectF second(1400, 0, 1000, 700);
    EXPECT_GE(PanelPlacement::hoverFrame(QRectF(1401, 5, 1, 16), second, 300).left(), second.left() + 8);

    EXPECT_EQ(PanelPlacement::completionFrame(QRectF(100, 100, 1, 16), screen, {300, 60}), QRectF(100, 120, 300, 60));
    EXPECT_EQ(PanelPlacement::completionFrame(QRectF(100, 860, 1, 16), screen, {300, 60}), QRectF(100, 796, 300, 60));
}

TEST(PanelPlacementTest, HoverAndCompletionSizesAreClamped)
{
    EXPECT_EQ(PanelPlacement::hoverHeight(QStringLiteral("one line")), 70);
    EXPECT_EQ(PanelPlacement::hoverHeight(QString(40, u'\n').replace(u'\n', QStringLiteral("line\n"))), 300);
    EXPECT_EQ(PanelPlacement::hoverDisplayText(QStringLiteral("```swift\nlet a = 1\n```")), QStringLiteral("let a = 1"));
    EXPECT_EQ(PanelPlacement::hoverDisplayText(QStringLiteral("```cpp\nint a\n```")), QStringLiteral("cpp\nint a"));
    EXPECT_EQ(PanelPlacement::completionHeight(1), 60);
    EXPECT_EQ(PanelPlacement::completionHeight(20), 320);
    EXPECT_EQ(PanelPlacement::completionWidth({QStringLiteral("a")}), 260);
    EXPECT_EQ(PanelPlacement::completionWidth({QString(200, u'x')}), 560);
}

TEST(GrammarStatusPanelTest, NamesAndStateTexts)
{
    EXPECT_EQ(GrammarStatusPanelController::displayName(QStringLiteral("cpp")), QStringLiteral("C++"));
    EXPECT_EQ(GrammarStatusPanelController::displayName(QStringLiteral("bash")), QStringLiteral("Shell"));
    EXPECT_EQ(GrammarStatusPanelController::displayName(QStringLiteral("toml")), QStringLiteral("Toml"));
    EXPECT_EQ(GrammarStatusPanelController::displayName(QStringLiteral("c_sharp")), QStringLiteral("C_Sharp"));
    using Progress = GrammarManager::Progress;
    EXPECT_EQ(GrammarStatusPanelController::stateText(GrammarState::downloading, false, Progress{3, 4}),
              Localization::format(QStringLiteral("下載中 %d%%"), {75}));
    EXPECT_EQ(GrammarStatusPanelController::stateText(GrammarState::downloading, false, Progress{3, 0}),
              Localization::string(QStringLiteral("下載中…")));
    EXPECT_EQ(GrammarStatusPanelController::stateText(GrammarState::installed, true, std::nullopt),
              Localization::string(QStringLiteral("內建")));
    EXPECT_EQ(GrammarStatusPanelController::stateText(std::nullopt, false, std::nullopt),
              Localization::string(QStringLiteral("未下載")));
}

// The panel's texts follow the interface language.
TEST(GrammarStatusPanelTest, TextsAreInTheChosenLanguage)
{
    QTemporaryDir folder;
    Platform::UserDefaults::setStandardFileOverride(folder.filePath(QStringLiteral("settings.json")));
    Platform::UserDefaults::standard().setString(QStringLiteral("AppLanguage"), QStringLiteral("english"));
    {
        GrammarStatusPanelController panel;
        EXPECT_EQ(panel.closeButton()->text(), QStringLiteral("Close"));
        EXPECT_EQ(panel.allButton()->text(), QStringLiteral("Download All"));
        EXPECT_EQ(GrammarStatusPanelController::stateText(std::nullopt, false, std::nullopt),
                  QStringLiteral("Not Downloaded"));
    }
    Platform::UserDefaults::setStandardFileOverride(QString());
}

TEST(GrammarStatusPanelTest, OpeningTwiceRunsOneTimerAndClosingStopsIt)
{
    GrammarStatusPanelController panel;
    panel.show(nullptr);
    panel.show(nullptr);
    EXPECT_TRUE(panel.isTimerRunning());
    EXPECT_EQ(panel.findChildren<QTimer*>().size(), 1);
    panel.window()->close();  // the title bar's button
    EXPECT_FALSE(panel.isTimerRunning());
    panel.show(nullptr);
    panel.close();
    EXPECT_FALSE(panel.isTimerRunning());
}

TEST(GrammarStatusPanelTest, WithEveryPackBundledTheCloseButtonSpansTheBottom)
{
    if (!GrammarCatalog::shared().hasBundledPacks())
        GTEST_SKIP() << "this build downloads its packs";
    GrammarStatusPanelController panel;
    panel.show(nullptr);
    panel.window()->layout()->activate();
    EXPECT_TRUE(panel.allButton()->isHidden());
    const QRect close = panel.closeButton()->geometry();
    EXPECT_EQ(close.left(), 12);
    EXPECT_EQ(close.right(), panel.window()->width() - 13);
    panel.close();
}

TEST(RenamePromptTest, ReturnsTheTrimmedNameOrNone)
{
    struct Case {
        QString field;
        bool confirmed;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("  newName \n"), true, QStringLiteral("newName")},
        {QStringLiteral(" \t\n"), true, std::nullopt},
        {QStringLiteral("newName"), false, std::nullopt},
        {QStringLiteral("oldName"), true, QStringLiteral("oldName")},
    };
    for (const Case& c : cases) {
        QString shown;
        RenamePrompt::answerForTesting = [&](const QString& field) {
            shown = field;
            return std::pair{c.field, c.confirmed};
        };
        EXPECT_EQ(RenamePrompt::ask(QStringLiteral("oldName"), QStringLiteral("Rename")), c.expected) << c.field.toStdString();
        EXPECT_EQ(shown, QStringLiteral("oldName"));
    }
    RenamePrompt::answerForTesting = {};
}

TEST(LanguageListPanelTest, FilterNarrowsByTitleOrDetailAndKeysChooseOrCancel)
{
    int chosen = 0;
    int cancelled = 0;
    QList<LanguageListEntry> entries{{QStringLiteral("xabcx"), QString(), [&] { chosen = 1; }},
                                     {QStringLiteral("other"), QStringLiteral("nothing"), [&] { chosen = 2; }},
                                     {QStringLiteral("third"), QStringLiteral("ABC"), [&] { chosen = 3; }}};
    LanguageListPanelController panel(QStringLiteral("Results"));
    panel.show(entries, QRectF(10, 10, 1, 16), nullptr, [&] { ++cancelled; });
    EXPECT_EQ(panel.tableView()->count(), 3);
    EXPECT_EQ(panel.tableView()->item(0)->text(), QStringLiteral("xabcx"));
    EXPECT_EQ(panel.tableView()->item(1)->text(), QStringLiteral("other    nothing"));

    panel.searchField()->setText(QStringLiteral("Abc"));
    ASSERT_EQ(panel.filtered().size(), 2);
    EXPECT_EQ(panel.filtered()[0].title, QStringLiteral("xabcx"));
    EXPECT_EQ(panel.filtered()[1].title, QStringLiteral("third"));
    panel.searchField()->setText(QStringLiteral("   "));
    EXPECT_EQ(panel.filtered().size(), 3);
    panel.searchField()->setText(QStringLiteral("zzz"));
    QTest::keyClick(panel.tableView(), Qt::Key_Return);
    EXPECT_EQ(chosen, 0);

    panel.searchField()->setText(QStringLiteral("third"));
    QTest::keyClick(panel.tableView(), Qt::Key_Return);
    EXPECT_EQ(chosen, 3);
    EXPECT_FALSE(panel.window()->isVisible());
    EXPECT_TRUE(panel.entries().isEmpty());

    panel.show(entries, QRectF(10, 10, 1, 16), nullptr, [&] { ++cancelled; });
    QTest::keyClick(panel.tableView(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(panel.window()->isVisible());
}

TEST(LanguageListPanelTest, ShowingTakesTheKeyboardIntoTheFilterWhoseKeysDriveTheList)
{
    QWidget editor;
    auto* text = new QLineEdit(QStringLiteral("document text"), &editor);
    editor.show();
    editor.activateWindow();
    text->setFocus();
    text->selectAll();
    int chosen = 0;
    int cancelled = 0;
    QList<LanguageListEntry> entries{{QStringLiteral("alpha"), QString(), [&] { chosen = 1; }},
                                     {QStringLiteral("beta"), QString(), [&] { chosen = 2; }},
                                     {QStringLiteral("alphabet"), QString(), [&] { chosen = 3; }}};
    LanguageListPanelController panel(QStringLiteral("Results"));
    panel.show(entries, QRectF(10, 10, 1, 16), text, [&] { ++cancelled; });
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.window()));
    EXPECT_EQ(QApplication::focusWidget(), panel.searchField());

    // Typed keys reach the filter, never the document's selected text.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("alph"));
    EXPECT_EQ(text->text(), QStringLiteral("document text"));
    EXPECT_EQ(panel.filtered().size(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(panel.tableView()->currentRow(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(chosen, 3);
    EXPECT_FALSE(panel.window()->isVisible());

    panel.show(entries, QRectF(10, 10, 1, 16), text, [&] { ++cancelled; });
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.window()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(panel.window()->isVisible());
    EXPECT_EQ(text->text(), QStringLiteral("document text"));
}

TEST(LanguageListPanelTest, LongListsReachTheTableInBatchesInOrderAndStopWhenHiddenOrFiltered)
{
    const qsizetype batch = LanguageListPanelController::rowsPerBatch;
    QList<LanguageListEntry> entries;
    for (qsizetype index = 0; index < 3 * batch + 7; ++index)
        entries.append({QStringLiteral("symbol%1").arg(index), index % 2 ? QStringLiteral("odd") : QString(), {}});
    const auto tableRows = [](LanguageListPanelController& panel) {
        QStringList rows;
        for (int row = 0; row < panel.tableView()->count(); ++row)
            rows.append(panel.tableView()->item(row)->text());
        return rows;
    };
    const auto settle = [] {
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    QStringList expected;
    for (const LanguageListEntry& entry : entries)
        expected.append(LanguageListPanelController::rowText(entry));

    LanguageListPanelController panel(QStringLiteral("Results"));
    panel.show(entries, QRectF(10, 10, 1, 16), nullptr);
    // The first batch at once and every entry known; the rest after a few turns.
    EXPECT_EQ(panel.tableView()->count(), batch);
    EXPECT_EQ(panel.entries().size(), entries.size());
    EXPECT_EQ(panel.tableView()->currentRow(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tableRows(panel) == expected; }, eventWaitLimitMs));
    EXPECT_EQ(tableRows(panel), expected);

    // A filter typed while rows are still coming lists only the matching rows, in order.
    panel.show(entries, QRectF(10, 10, 1, 16), nullptr);
    panel.searchField()->setText(QStringLiteral("odd"));
    QStringList odd;
    for (const QString& row : expected)
        if (row.endsWith(QStringLiteral("odd")))
            odd.append(row);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tableRows(panel) == odd; }, eventWaitLimitMs));
    EXPECT_EQ(tableRows(panel), odd);

    // Hidden before the rows are all in: nothing more arrives.
    panel.show(entries, QRectF(10, 10, 1, 16), nullptr);
    panel.hide();
    settle();
    EXPECT_EQ(panel.tableView()->count(), 0);
}

TEST(CompletionPanelTest, ReturnChoosesAndEscapeCancelsOnce)
{
    LSPCompletionItem plain{QStringLiteral("size"), QString(), QStringLiteral("size"), std::nullopt, std::nullopt};
    LSPCompletionItem typed{QStringLiteral("push_back"), QStringLiteral("void"), QStringLiteral("push_back"), std::nullopt, 2};
    EXPECT_EQ(CompletionPanelController::rowText(plain), QStringLiteral("size"));
    EXPECT_EQ(CompletionPanelController::rowText(typed), QStringLiteral("push_back    void"));

    CompletionPanelController panel;
    panel.show({plain, typed}, QRectF(10, 10, 1, 16), nullptr, {}, {});
    QTest::keyClick(panel.tableView(), Qt::Key_Return);  // no callback: swallowed, the panel hides
    EXPECT_TRUE(panel.items().isEmpty());

    QString selected;
    int cancelled = 0;
    panel.show({plain, typed}, QRectF(10, 10, 1, 16), nullptr,
               [&](const LSPCompletionItem& item) { selected = item.label; }, [&] { ++cancelled; });
    QTest::keyClick(panel.tableView(), Qt::Key_Down);
    QTest::keyClick(panel.tableView(), Qt::Key_Return);
    EXPECT_EQ(selected, QStringLiteral("push_back"));
    EXPECT_EQ(cancelled, 0);

    panel.show({plain}, QRectF(10, 10, 1, 16), nullptr, {}, [&] { ++cancelled; });
    QTest::keyClick(panel.tableView(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(panel.window()->isVisible());
    EXPECT_TRUE(panel.items().isEmpty());

    // Closed from outside (a popup closes on a click elsewhere) it cancels
    // once, as Escape does.
    panel.show({plain}, QRectF(10, 10, 1, 16), nullptr, {}, [&] { ++cancelled; });
    ASSERT_TRUE(panel.window()->isVisible());
    panel.window()->close();
    EXPECT_EQ(cancelled, 2);
    EXPECT_TRUE(panel.items().isEmpty());
}
