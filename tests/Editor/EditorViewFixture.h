#pragma once

#include <Korvex/Editor/EditorScrollDelegate.h>
#include <Korvex/Editor/EditorTextView.h>

#include <QApplication>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// "row 1", "row 2", … one a line, each followed by `padding` x characters.
inline QString numberedRows(int count, bool finalLineFeed, int padding = 0)
{
    QString text;
    const QString filler(padding, u'x');
    for (int i = 1; i <= count; ++i) {
        text += QStringLiteral("row %1").arg(i) + filler;
        if (i < count || finalLineFeed)
            text += u'\n';
    }
    return text;
}

// A shown editor text view of a fixed size with a monospaced font, driven by
// real key, input-method and mouse events.
class EditorViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = std::make_unique<EditorTextView>();
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(12);
        view->setFont(font);
        view->resize(600, 400);
        view->show();
        view->activateWindow();
        view->setFocus();
        QApplication::processEvents();
    }

    void setText(const QString& text, qsizetype caret = 0)
    {
        view->setString(text);
        view->setSelectedRange(Platform::TextRange{caret, 0});
    }
    // Line numbers in a left inset, as the controller shows them.
    void showLineNumbers()
    {
        view->showsLineNumbers = true;
        view->setTextContainerInset(QSizeF(50, 4));
    }
    QString text() const { return view->string(); }
    qsizetype caret() const { return view->insertionPoint(); }
    Platform::UndoManager& undo() { return *view->undoManager(); }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view.get(), Qt::Key(key), modifiers);
    }
    void type(const char* ascii) { QTest::keyClicks(view.get(), QString::fromLatin1(ascii)); }
    void commit(const QString& text)
    {
        QInputMethodEvent event(QString(), {});
        event.setCommitString(text);
        QApplication::sendEvent(view.get(), &event);
    }
    void preedit(const QString& text)
    {
        QInputMethodEvent event(text, {});
        QApplication::sendEvent(view.get(), &event);
    }

    // The middle of the caret at `offset`, in view coordinates.
    QPointF pointAt(qsizetype offset) { return view->caretRectForOffset(offset).center(); }
    void mouse(QEvent::Type type, QPointF point, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButtons buttons = Qt::LeftButton)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        if (type == QEvent::MouseButtonRelease)
            buttons = Qt::NoButton;
        QMouseEvent event(type, point, view->mapToGlobal(point), button, buttons, modifiers);
        QApplication::sendEvent(view.get(), &event);
    }
    void click(qsizetype offset, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, pointAt(offset), modifiers);
        mouse(QEvent::MouseButtonRelease, pointAt(offset), modifiers);
    }

    std::unique_ptr<EditorTextView> view;
};

// A controller stand-in that records what the wheel asks of it.
class RecordingScrollDelegate : public QObject, public EditorScrollDelegate {
public:
    double textScrollOffset() const override { return offset; }
    void setTextScrollOffset(double value) override { offset = value; }
    double horizontalOffset() const override { return horizontal; }
    void setHorizontalOffset(double value) override { horizontal = value; }
    Platform::TextView* textView() const override { return mainView; }
    void setDocumentScrollPosition(QPointF position) override { documentPositions.push_back(position); }
    void relayout() override { ++layouts; }
    void scheduleSyntaxHighlight() override { ++highlights; }

    double offset = 0;
    double horizontal = 0;
    Platform::TextView* mainView = nullptr;
    std::vector<QPointF> documentPositions;
    int layouts = 0;
    int highlights = 0;
};
