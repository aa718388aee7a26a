/*
 * Checks that a find bar turns typing, toggles, keys and button clicks into delegate calls, and
 * that state set from outside causes none. The fixture puts the bar in a window that counts the
 * keys reaching it, and a recording delegate keeps the calls in order. Input goes straight to the
 * bar's child widgets through QTest, so the window is never shown.
 */
#include <CompareUI/CompareFindBar.h>
#include <CompareUI/CompareFindBarDelegate.h>
#include <CompareUI/CompareSymbolButton.h>
#include <CompareUI/DefaultCompareLocalization.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RecordingFindDelegate final : CompareFindBarDelegate {
    void compareFindBarDidChangeQuery(CompareFindBar*) override { calls.push_back("change"); }
    void compareFindBarDidRequestNext(CompareFindBar*) override { calls.push_back("next"); }
    void compareFindBarDidRequestPrevious(CompareFindBar*) override { calls.push_back("previous"); }
    void compareFindBarDidRequestClose(CompareFindBar*) override { calls.push_back("close"); }
    std::vector<std::string> calls;
};

// Counts the keys (other than Shift itself) that get past the bar to the window around it.
class KeyCatcher final : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // For a key with ShiftModifier QTest first sends a press of Shift itself, which is not one
        // of the keys the bar has to keep.
        if (event->key() != Qt::Key_Shift)
            ++keys;
    }
};

struct FindBarFixture : ::testing::Test {
    FindBarFixture()
    {
        // The layout belongs to the window and makes the bar its child, so the window deletes both
        // and the fixture must not delete the bar.
        auto* layout = new QVBoxLayout(&window);
        bar = new CompareFindBar;
        layout->addWidget(bar);
        window.resize(600, 40);
        bar->setDelegate(&delegate);
    }

    KeyCatcher window;
    CompareFindBar* bar = nullptr;
    RecordingFindDelegate delegate;
};

} // namespace

TEST_F(FindBarFixture, FreshBarIsEmptyWithTranslatedTexts)
{
    const auto& english = DefaultCompareLocalization::shared();
    EXPECT_EQ(bar->query(), QString());
    EXPECT_FALSE(bar->caseSensitive());
    EXPECT_FALSE(bar->wholeWord());
    EXPECT_EQ(bar->resultLabel()->text(), QStringLiteral("0 / 0"));
    EXPECT_EQ(bar->field()->placeholderText(), english->compareString(QStringLiteral("搜尋")));
    EXPECT_EQ(bar->caseButton()->toolTip(), english->compareString(QStringLiteral("區分大小寫")));
    EXPECT_EQ(bar->closeButton()->toolTip(), english->compareString(QStringLiteral("關閉搜尋")));
    // The accessible name is the untranslated key, unlike the tool tip above.
    EXPECT_EQ(bar->closeButton()->accessibleName(), QStringLiteral("關閉搜尋"));
    for (CompareSymbolButton* button : {bar->previousButton(), bar->nextButton(), bar->closeButton()})
        EXPECT_TRUE(button->hasImage()) << button->symbol().toStdString();
}

TEST_F(FindBarFixture, TypingReportsEachChangeAndSetStateReportsNone)
{
    QTest::keyClick(bar->field(), Qt::Key_A);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"change"}));

    bar->setState(QStringLiteral("other"), true, true, QStringLiteral("2 / 7"));
    EXPECT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(bar->query(), QStringLiteral("other"));
    EXPECT_TRUE(bar->caseSensitive());
    EXPECT_TRUE(bar->wholeWord());
    EXPECT_EQ(bar->resultLabel()->text(), QStringLiteral("2 / 7"));
    EXPECT_EQ(bar->caseButton()->styleSheet().contains(CompareTheme::light().accent.name()), true);

    // The same query leaves the field, and so its selection, alone.
    bar->field()->setSelection(1, 2);
    // QLineEdit::setText drops the selection, so the bar must not call it when the query is
    // unchanged, even though the toggles and the result text do change. Two characters from
    // position 1 of "other" are "th".
    bar->setState(QStringLiteral("other"), false, false, QStringLiteral("0 / 0"));
    EXPECT_EQ(bar->field()->selectionStart(), 1);
    EXPECT_EQ(bar->field()->selectedText(), QStringLiteral("th"));
    EXPECT_EQ(delegate.calls.size(), 1u);
}

TEST_F(FindBarFixture, TogglesSwitchTintAndReport)
{
    const CompareTheme theme = CompareTheme::light();
    QTest::mouseClick(bar->caseButton(), Qt::LeftButton);
    EXPECT_TRUE(bar->caseSensitive());
    EXPECT_TRUE(bar->caseButton()->styleSheet().contains(theme.accent.name()));
    QTest::mouseClick(bar->caseButton(), Qt::LeftButton);
    EXPECT_FALSE(bar->caseSensitive());
    EXPECT_TRUE(bar->caseButton()->styleSheet().contains(theme.textSecondary.name()));
    QTest::mouseClick(bar->wordButton(), Qt::LeftButton);
    EXPECT_TRUE(bar->wholeWord());
    // A toggle is reported as a query change, once per click, whether it goes on or off.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"change", "change", "change"}));
}

TEST_F(FindBarFixture, ReturnShiftReturnAndEscapeAreTheBarsEvenWithoutDelegate)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::string call;
    };
    // Enter on the keypad carries KeypadModifier, which must not be taken for Shift: it still asks
    // for the next match.
    const std::vector<Case> cases{
        {Qt::Key_Return, Qt::NoModifier, "next"},
        {Qt::Key_Enter, Qt::KeypadModifier, "next"},
        {Qt::Key_Return, Qt::ShiftModifier, "previous"},
        {Qt::Key_Escape, Qt::NoModifier, "close"},
    };
    bar->field()->setText(QStringLiteral("abc"));
    for (const Case& c : cases) {
        // Drops the previous case's call, and any report caused by setText, so that each case sees
        // its own call alone.
        delegate.calls.clear();
        QTest::keyClick(bar->field(), c.key, c.modifiers);
        EXPECT_EQ(delegate.calls, std::vector<std::string>{c.call});
    }
    // A key event that a widget does not accept goes on to its parent. With no delegate to call,
    // the bar must still accept these keys, or the window would count them.
    bar->setDelegate(nullptr);
    for (const Case& c : cases)
        QTest::keyClick(bar->field(), c.key, c.modifiers);
    EXPECT_EQ(window.keys, 0);
    EXPECT_EQ(bar->query(), QStringLiteral("abc"));

    // Other keys are the field's.
    QTest::keyClick(bar->field(), Qt::Key_Backspace);
    EXPECT_EQ(bar->query(), QStringLiteral("ab"));
}

TEST_F(FindBarFixture, ButtonsRequestMoves)
{
    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    QTest::mouseClick(bar->previousButton(), Qt::LeftButton);
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"next", "previous", "close"}));
}

TEST_F(FindBarFixture, FocusFieldOutsideAWindowChangesNothing)
{
    bar->field()->setText(QStringLiteral("abc"));
    bar->field()->setCursorPosition(1);
    // In a window that is not shown, focusField must neither select the text nor move the cursor
    // from position 1.
    bar->focusField();
    EXPECT_FALSE(bar->field()->hasSelectedText());
    EXPECT_EQ(bar->field()->cursorPosition(), 1);
}
