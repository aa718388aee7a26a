#include <Platform/Foundation/UndoManager.h>
#include <Platform/Text/TextView.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <functional>

using Platform::OverlayStyle;
using Platform::TextRange;
using Platform::TextStorage;
using Platform::TextView;
using Platform::UndoManager;

namespace {

// Keeps the region of each paint the view receives.
class PaintRegions : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// A minified line: words of a few letters joined by spaces and punctuation,
// long enough to be laid out in parts, each word coloured after its length.
QString longLine()
{
    QString text;
    for (int i = 0; text.size() < 30'000; ++i)
        text += QStringLiteral("var%1=f(%2); ").arg(i % 97).arg(QString(i % 7 + 1, QChar(u'a' + i % 26)));
    return text;
}

class TextViewRepaintTest : public testing::Test {
protected:
    void SetUp() override
    {
        view.resize(520, 360);
        view.setUndoManager(&undo);
        view.setTypingPauseMilliseconds(3'600'000);
        view.setString(longLine());
        colour();
        view.installEventFilter(&regions);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        view.setSelectedRange({600, 0});
        paintPending();
    }
    // Colours every word by its length, as a highlighter's pass would.
    void colour()
    {
        const QString& text = view.string();
        const QColor colours[] = {Qt::darkRed, Qt::darkBlue, Qt::darkGreen, Qt::darkMagenta};
        std::vector<Platform::Overlay> runs;
        for (qsizetype start = 0; start < text.size();) {
            qsizetype end = start;
            while (end < text.size() && text.at(end).isLetterOrNumber())
                ++end;
            if (end > start) {
                OverlayStyle style;
                style.foreground = colours[(end - start) % 4];
                runs.push_back({TextRange::fromBounds(start, end), style});
            }
            start = std::max(end, start + 1);
        }
        view.layoutManager().replaceOverlays(0, TextRange::none(), std::move(runs));
        view.update();
    }
    // Paints what is dirty, as the window does on screen, and gives what the
    // screen shows without painting anything again.
    QImage paintPending()
    {
        regions.painted = QRegion();
        QCoreApplication::sendPostedEvents(view.window(), QEvent::UpdateRequest);
        QApplication::processEvents();
        return view.screen()->grabWindow(view.winId()).toImage();
    }
    QImage paintAll()
    {
        view.update();
        return paintPending();
    }
    qreal rowHeight() const { return view.layoutManager().rowHeight(); }

    UndoManager undo;
    TextView view;
    PaintRegions regions;
};

struct EditCase {
    const char* name;
    std::function<void(TextView&)> edit;
};

} // namespace

// Typing in a wrapped long line repaints only the rows the edit changed; the
// rows left as they were must show exactly what a full repaint shows, through
// edits that push words down rows, pull them back, add and remove rows, and
// change the selection across rows.
TEST_F(TextViewRepaintTest, RepaintingTheEditedRowsShowsWhatAFullRepaintShows)
{
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1) {
        return [=](TextView& view) {
            for (int i = 0; i < times; ++i)
                QTest::keyClick(&view, key, modifiers);
        };
    };
    const EditCase cases[] = {
        {"one letter", [](TextView& view) { QTest::keyClicks(&view, QStringLiteral("x")); }},
        {"a word growing past the row's end",
         [](TextView& view) { QTest::keyClicks(&view, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789")); }},
        {"deleting it back", press(Qt::Key_Backspace, Qt::NoModifier, 30)},
        {"selecting across rows", press(Qt::Key_Down, Qt::ShiftModifier, 3)},
        {"typing over the selection", [](TextView& view) { QTest::keyClicks(&view, QStringLiteral("y")); }},
        {"a paste that adds rows", [](TextView& view) { view.insertText(QString(300, u'q') + u' '); }},
        {"deleting rows", press(Qt::Key_Backspace, Qt::NoModifier, 200)},
        {"two edits in one transaction",
         [](TextView& view) {
             TextStorage& storage = *view.textStorage();
             const TextStorage::Transaction transaction(storage);
             storage.replace({900, 4}, QStringLiteral("wide words here"));
             storage.replace({300, 0}, QStringLiteral("and more"));
         }},
        {"undo", [](TextView& view) { view.undo(); }},
        {"moving the caret up", press(Qt::Key_Up, Qt::NoModifier, 2)},
        {"an edit through the storage in a part above the one shown",
         [](TextView& view) {
             view.setContentOffset(view.layoutManager().yForLine(0) + 40 * view.layoutManager().rowHeight());
             QCoreApplication::sendPostedEvents(view.window(), QEvent::UpdateRequest);
             view.textStorage()->replace({10, 0}, QString(150, u'z'));
         }},
        {"recolouring after the edits", [this](TextView&) { colour(); }},
    };
    ASSERT_TRUE(view.layoutManager().isLaidOutInParts(0));
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit(view);
        const QImage partial = paintPending();
        const QImage full = paintAll();
        ASSERT_FALSE(full.isNull());
        EXPECT_TRUE(partial == full);
    }
}

TEST_F(TextViewRepaintTest, TypingALetterRepaintsItsRowNotTheScreen)
{
    QTest::keyClicks(&view, QStringLiteral("x"));
    paintPending();
    EXPECT_FALSE(regions.painted.isEmpty());
    EXPECT_LE(regions.painted.boundingRect().height(), 3 * rowHeight() + 4);
}
