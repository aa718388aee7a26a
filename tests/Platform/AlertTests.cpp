/*
 * Runs Platform::Alert with real QMessageBox windows and checks what they show and which response
 * comes back. runModal() blocks, so a test first registers a callback with whenModalShown(), which
 * plays the user once the box is up. beginSheet() returns at once, so sheet tests look for the box
 * among the window's children and run pumpUntil() until the answer arrives. answerHookForTesting
 * replaces the box altogether; it is static and thus shared by all alerts, which is why the
 * fixture clears it after each test.
 */
#include <Platform/UI/Alert.h>

#include "EventLoop.h"
#include "ModalTestSupport.h"

#include <Platform/Foundation/Result.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QWindow>

using Platform::Alert;

namespace {

// Compares the whole text, so it finds a button only if the box shows the title exactly as it was
// given to addButton(). Returns nullptr if there is none.
QPushButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

// Both texts contain markup on purpose, for the plain-text test. The order of the buttons sets
// their responses, 1000, 1001 and 1002, and the `true` marks the cancel button that Escape
// answers.
Alert threeButtons()
{
    Alert alert;
    alert.messageText = "要儲存「<b>a.txt</b>」的變更嗎？";
    alert.informativeText = "<i>plain</i> & more";
    alert.addButton("儲存");
    alert.addButton("不儲存");
    alert.addButton("取消", true);
    return alert;
}

class AlertTest : public ::testing::Test {
protected:
    // A hook left in place would answer the alerts of the next test, and no box would open for its
    // callback.
    void TearDown() override { Alert::answerHookForTesting = nullptr; }
};

TEST_F(AlertTest, EachButtonAnswersByItsPosition)
{
    const QStringList titles{"儲存", "不儲存", "取消"};
    for (int i = 0; i < 3; ++i) {
        Alert alert = threeButtons();
        // Must be registered before runModal(), which does not return until the box is closed. The
        // callback runs during that call, so it may capture locals by reference.
        whenModalShown<QMessageBox>([&](QMessageBox* box) {
            EXPECT_EQ(box->defaultButton(), buttonTitled(box, "儲存"));
            EXPECT_EQ(box->buttons().size(), 3);
            buttonTitled(box, titles[i])->click();
        });
        // The response follows the order of the addButton() calls, wherever the box places the
        // button: for i = 1 a click on the second title gives 1001.
        EXPECT_EQ(alert.runModal(), Alert::firstButtonReturn + i) << i;
    }
    EXPECT_EQ(Alert::secondButtonReturn, 1001);
    EXPECT_EQ(Alert::thirdButtonReturn, 1002);
}

TEST_F(AlertTest, TextsAreShownAsPlainText)
{
    Alert alert = threeButtons();
    QStringList shown;
    whenModalShown<QMessageBox>([&](QMessageBox* box) {
        for (QLabel* label : box->findChildren<QLabel*>()) {
            // Turns each label into the text a user would see. Markup that is escaped and then
            // shown as rich text passes, as does a plain-text label; markup that takes effect
            // loses its tags and fails the checks below.
            QTextDocument document;
            if (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()))
                document.setPlainText(label->text());
            else
                document.setHtml(label->text());
            shown.append(document.toPlainText());
        }
        box->reject();
    });
    alert.runModal();
    EXPECT_TRUE(shown.contains("要儲存「<b>a.txt</b>」的變更嗎？")) << qPrintable(shown.join('|'));
    EXPECT_TRUE(shown.contains("<i>plain</i> & more")) << qPrintable(shown.join('|'));
}

// An accessory that is or contains a text field makes the alert a prompt, which drops the icon for
// the warning and informational styles. A critical alert keeps its icon, and a label as accessory
// changes nothing.
TEST_F(AlertTest, APromptForTextShowsNoWarningSign)
{
    enum class Accessory { none, field, fieldInAPanel, label };
    const struct {
        const char* label;
        Accessory accessory;
        Alert::Style style;
        QMessageBox::Icon icon;
    } cases[] = {
        {"warning", Accessory::none, Alert::Style::warning, QMessageBox::Warning},
        {"information", Accessory::none, Alert::Style::informational, QMessageBox::Information},
        {"prompt", Accessory::field, Alert::Style::warning, QMessageBox::NoIcon},
        {"informational prompt", Accessory::field, Alert::Style::informational, QMessageBox::NoIcon},
        {"prompt with its field in a panel", Accessory::fieldInAPanel, Alert::Style::warning, QMessageBox::NoIcon},
        {"critical prompt", Accessory::field, Alert::Style::critical, QMessageBox::Critical},
        {"warning with a note", Accessory::label, Alert::Style::warning, QMessageBox::Warning},
    };
    for (const auto& c : cases) {
        QWidget panel;
        QLineEdit field;
        QLabel note(QStringLiteral("note"));
        // The panel owns this field, which sits one level below the accessory view, so looking
        // only at the type of the accessory would miss it.
        if (c.accessory == Accessory::fieldInAPanel)
            new QLineEdit(&panel);
        Alert alert;
        alert.messageText = QStringLiteral("跳轉到行");
        alert.alertStyle = c.style;
        alert.accessoryView = c.accessory == Accessory::field           ? static_cast<QWidget*>(&field)
                              : c.accessory == Accessory::fieldInAPanel ? &panel
                              : c.accessory == Accessory::label         ? &note
                                                                        : nullptr;
        // Stays empty if the box never appears, so the comparison fails then too, even in the rows
        // that expect NoIcon.
        std::optional<QMessageBox::Icon> shown;
        whenModalShown<QMessageBox>([&](QMessageBox* box) {
            shown = box->icon();
            box->reject();
        });
        alert.runModal();
        EXPECT_EQ(shown, c.icon) << c.label;
    }
}

TEST_F(AlertTest, KeysAnswerTheDefaultAndTheCancelButton)
{
    {
        Alert alert = threeButtons();
        whenModalShown<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        EXPECT_EQ(alert.runModal(), Alert::thirdButtonReturn);
    }
    {
        // The go-to-line prompt: a field that has the focus, Return confirms.
        QLineEdit field;
        Alert alert;
        alert.messageText = "跳轉到行";
        alert.addButton("跳轉");
        alert.addButton("取消", true);
        alert.accessoryView = &field;
        alert.initialFirstResponder = &field;
        bool focused = false;
        whenModalShown<QMessageBox>([&](QMessageBox* box) {
            // Noted here and checked after runModal(), since the focus is only meaningful while
            // the box is open.
            focused = box->focusWidget() == &field;
            // While the alert is up, the field sits inside the box; afterwards it must have no
            // parent again. It lives on the stack, so a box that kept it as a child would try to
            // delete it.
            EXPECT_EQ(field.window(), box);
            QTest::keyClicks(&field, "42");
            QTest::keyClick(&field, Qt::Key_Return);
        });
        EXPECT_EQ(alert.runModal(), Alert::firstButtonReturn);
        EXPECT_TRUE(focused);
        EXPECT_EQ(field.text(), "42");
        EXPECT_EQ(field.parent(), nullptr) << "the borrowed field comes back";
    }
    {
        // One button only (the error alert): Escape answers it.
        Alert alert = Alert::forError(Platform::Error::make("Test", 2, "無法讀取檔案"));
        // No button is marked as cancel here. With a single button, Escape has only that one to
        // answer, and the response is that of the first button.
        whenModalShown<QMessageBox>([](QMessageBox* box) {
            EXPECT_EQ(box->text(), "無法讀取檔案");
            EXPECT_EQ(box->buttons().size(), 1);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        EXPECT_EQ(alert.runModal(), Alert::firstButtonReturn);
    }
    {
        Alert alert = threeButtons();
        // Closes the box without any button being clicked, which must not be mistaken for the
        // cancel button's answer.
        whenModalShown<QMessageBox>([](QMessageBox* box) { box->done(0); });
        EXPECT_EQ(alert.runModal(), Alert::abortResponse) << "closed by the program, not by a button";
    }
}

TEST_F(AlertTest, SheetIsModalToItsWindowAndAnswersLater)
{
    QWidget window;
    window.show();
    // 0 stands for "not answered yet". The sheet writes here through a reference, so the variable
    // is declared outside the block in which the alert lives.
    int answer = 0;
    {
        Alert alert = threeButtons();
        alert.beginSheet(&window, [&](int response) { answer = response; });
    }  // the alert object may go away while its sheet is up
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(answer, 0);
    buttonTitled(box, "不儲存")->click();
    // The click alone does not have to deliver the answer; the event loop may do so later.
    ASSERT_TRUE(pumpUntil([&] { return answer != 0; }));
    EXPECT_EQ(answer, Alert::secondButtonReturn);
    // The box also has to go away by itself after the answer, or each sheet would leave a hidden
    // child in its window.
    EXPECT_TRUE(pumpUntil([&] { return window.findChild<QMessageBox*>() == nullptr; }));
}

// An alert never opens behind a window: transient for the active window (or,
// with none active, a shown window kept on top), kept on top itself when that
// window is, and, application-modal, also when another window is pinned (it
// blocks that one too). A sheet is kept on top only with its own window.
TEST_F(AlertTest, AlertsStayInSightOfPinnedWindows)
{
    struct Case {
        const char* name;
        bool activePinned;
        bool otherPinned;
        bool anyActive;
        bool modalKeptOnTop;
        bool sheetKeptOnTop;
    };
    const Case cases[] = {
        {"nothing pinned", false, false, true, false, false},
        {"the active window pinned", true, false, true, true, true},
        {"another window pinned", false, true, true, true, true},
        {"none active, one pinned", true, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        QWidget other;
        // Set before show(), because Qt hides a visible window when its flags change.
        window.setWindowFlag(Qt::WindowStaysOnTopHint, c.activePinned);
        other.setWindowFlag(Qt::WindowStaysOnTopHint, c.otherPinned);
        other.show();
        window.show();
        QApplication::setActiveWindow(c.anyActive ? &window : nullptr);
        // The rows make sense only if Qt took over the active window as asked, so the test stops
        // here if it did not.
        ASSERT_EQ(QApplication::activeWindow(), c.anyActive ? &window : nullptr);

        QWindow* transientParent = nullptr;
        bool keptOnTop = false;
        whenModalShown<QMessageBox>([&](QMessageBox* box) {
            // A widget has a window handle only once its native window exists, hence the check for
            // null.
            transientParent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
            keptOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            box->reject();
        });
        Alert().runModal();
        // Holds for the row without an active window as well: there the alert attaches to
        // `window`, the one that is shown and pinned.
        EXPECT_EQ(transientParent, window.windowHandle());
        EXPECT_EQ(keptOnTop, c.modalKeptOnTop);

        int answer = 0;
        Alert().beginSheet(&window, [&](int response) { answer = response; });
        auto* sheet = window.findChild<QMessageBox*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.sheetKeptOnTop);
        sheet->reject();
        // Wait for the answer before the round ends: the callback refers to this round's `answer`,
        // which is gone afterwards.
        ASSERT_TRUE(pumpUntil([&] { return answer != 0; }));
    }
}

TEST_F(AlertTest, AnswerHookStandsInForTheUser)
{
    QLineEdit field;
    Alert::answerHookForTesting = [](const Alert& alert) {
        EXPECT_EQ(alert.buttonTitles(), (QStringList{"建立", "取消"}));
        EXPECT_EQ(alert.cancelButtonIndex(), 1);
        // The hook can do what a user would do in the accessory view, here fill in the field,
        // before it picks a button.
        if (auto* edit = qobject_cast<QLineEdit*>(alert.accessoryView.data()))
            edit->setText("新資料夾");
        return Alert::firstButtonReturn;
    };
    Alert alert;
    alert.messageText = "新增資料夾";
    alert.addButton("建立");
    alert.addButton("取消", true);
    alert.accessoryView = &field;
    EXPECT_EQ(alert.runModal(), Alert::firstButtonReturn);
    EXPECT_EQ(field.text(), "新資料夾");
    // With the hook set, runModal() must answer without opening any box, so none may be found
    // among the top-level windows.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox*>(widget), nullptr);

    QWidget window;
    int answer = 0;
    // The hook answers sheets too, but not from within beginSheet(): callers can rely on their
    // callback running later, from the event loop.
    alert.beginSheet(&window, [&](int response) { answer = response; });
    EXPECT_EQ(answer, 0) << "a sheet answers later, hook or not";
    ASSERT_TRUE(pumpUntil([&] { return answer != 0; }));
    EXPECT_EQ(answer, Alert::firstButtonReturn);
}

} // namespace
