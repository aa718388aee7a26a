// Self-tests of the editor window: line numbering across edits and the scroller.
#include "SelfTestHosts.h"
#include "SelfTestRunner.h"

#include "FailureDetails.h"
#include "MemoryAuditRunner.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorScroller.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/StatusBarTextView.h>
#include <Korvex/Editor/EditorStatusBar.h>

#include <QLayout>
#include <QMainWindow>

#include <memory>

namespace {

using FailureDetails::decimal;

// Takes up to count items from index first and stops at the end of the vector, so a range reaching
// past the end gives a shorter list and an empty vector gives "[]". For {7, 8, 9} with first 1 and
// count 5 the result is "[8, 9]".
QString numberList(const std::vector<qsizetype>& numbers, size_t first, size_t count)
{
    QStringList parts;
    for (size_t i = first; i < numbers.size() && i < first + count; ++i)
        parts.append(QString::number(numbers[i]));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString firstNumbers(const std::vector<qsizetype>& numbers, size_t count)
{
    return numberList(numbers, 0, count);
}

// The start is held at 0 because the sizes are unsigned: subtracting a larger count would wrap to
// a huge index. With 40 numbers and count 5 the list starts at index 35; with 3 numbers it starts
// at 0 and shows all three.
QString lastNumbers(const std::vector<qsizetype>& numbers, size_t count)
{
    return numberList(numbers, numbers.size() > count ? numbers.size() - count : 0, count);
}

bool contains(const std::vector<qsizetype>& numbers, qsizetype number)
{
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// The numbering seen four ways on one editor: the line-start table, the line of
// an offset, the gutter after scrolling to a line, and the status line.
class LineNumbering {
public:
    // Keeps references only, so the editor and its view must outlive this object.
    LineNumbering(EditorViewController& editor, EditorTextView& view)
        : m_editor(editor)
        , m_view(view)
    {
    }

    // Reads the view's table afresh on each call, so the answer is as current as the last rebuild.
    // The edit methods below end in settle(), which does that rebuild.
    qsizetype count() const { return qsizetype(m_view.lineStarts().size()); }
    bool exists(qsizetype line) const { return line >= 1 && line <= count(); }
    qsizetype start(qsizetype line) const { return m_view.lineStarts()[size_t(line - 1)]; }
    qsizetype lineOf(qsizetype offset) const
    {
        // Offsets outside the text are pulled to its nearest end. The offset just past the last
        // character is allowed, which is how the test asks for the last line's number.
        return m_view.lineIndex(std::clamp<qsizetype>(offset, 0, m_view.string().size())) + 1;
    }

    // Goes from the line-start table to an offset and from there to the storage's own idea of the
    // line, so a stale table entry shows up as the wrong text. A line that does not exist gives a
    // marker that matches no expected content, so the check fails instead of indexing past the
    // table.
    QString text(qsizetype line) const
    {
        if (!exists(line))
            return QStringLiteral("<missing>");
        const Platform::TextStorage& storage = *m_view.textStorage();
        return storage.substring(storage.lineContentRange(storage.lineForOffset(start(line))));
    }
    QString texts(std::initializer_list<qsizetype> lines) const
    {
        QStringList parts;
        for (const qsizetype line : lines)
            parts.append(QStringLiteral("%1=%2").arg(line).arg(text(line)));
        return parts.join(u' ');
    }

    // Scrolls so that the line's top edge is at the top of the view, then returns the numbers the
    // gutter shows. For a missing line the scroll position stays as it was and the current labels
    // are returned.
    std::vector<qsizetype> show(qsizetype line)
    {
        if (exists(line)) {
            // The layout is asked by the storage's line index, found through the offset, not by
            // the number under test.
            const qsizetype textLine = m_view.textStorage()->lineForOffset(start(line));
            m_view.setContentOffset(std::max<qreal>(0, m_view.layoutManager().lineRect(textLine).top()));
            m_view.updateLineNumberLabels();
            m_view.updateHintLabels();
            m_view.updateLineNumberLabels();
        }
        // Runs on both paths, so the numbers returned belong to the present scroll position even
        // when nothing was scrolled.
        m_view.updateLineNumberLabels();
        return m_view.visibleLineNumbersForTesting();
    }

    // Moves the caret to the start of the line and refreshes the status bar at once, so the
    // caller's selection is lost. Without a bar or its view the result is an empty string, which
    // fails the prefix check in statusShows().
    QString statusText(qsizetype line)
    {
        if (!exists(line))
            return QStringLiteral("<missing>");
        m_view.setSelectedRange(Platform::TextRange{start(line), 0});
        m_editor.updateStatusBar();
        const EditorStatusBar* bar = EditorFeatures::find<EditorStatusBar>(m_editor);
        return bar && bar->view() ? bar->view()->string() : QString();
    }
    // The column is 1 because statusText() puts the caret at the start of the line.
    static QString expectedStatus(qsizetype line)
    {
        return Localization::format(QStringLiteral("行 %d，欄 %d"), {line, 1});
    }
    // Compares only the beginning, so anything the bar shows after the position does not matter.
    // The full text is handed back in seen for the failure detail.
    bool statusShows(qsizetype line, QString& seen)
    {
        seen = statusText(line);
        return seen.startsWith(expectedStatus(line));
    }

    void insert(const QString& inserted, qsizetype beforeLine)
    {
        if (!exists(beforeLine))
            return;
        const qsizetype at = start(beforeLine);
        // Keeps this edit apart from the one before it, since the test expects a single undo() to
        // take back exactly one edit.
        m_view.breakUndoCoalescing();
        m_view.setSelectedRange(Platform::TextRange{at, 0});
        m_view.insertText(inserted, Platform::TextRange{at, 0});
        settle();
    }
    void deleteLines(qsizetype first, qsizetype pastLast)
    {
        m_view.breakUndoCoalescing();
        m_view.insertText(QString(), Platform::TextRange::fromBounds(start(first), start(pastLast)));
        settle();
    }
    void undo() { step(true); }
    void redo() { step(false); }

private:
    // Uses the document's undo manager and turns to the view's own when the document has none. It
    // then settles just as an edit does, so the checks can read the numbering straight away.
    void step(bool undo)
    {
        Platform::UndoManager* manager = m_view.documentUndoManager();
        if (!manager)
            manager = &m_view.fallbackUndoManager();
        undo ? manager->undo() : manager->redo();
        settle();
    }
    void settle()
    {
        // Lets pending events from the edit run first. The table is then rebuilt explicitly,
        // because count() and start() read it directly and would otherwise depend on when the view
        // gets round to it.
        MemoryAuditRunner::pump(0.05);
        m_view.rebuildLineStarts();
        m_view.updateLineNumberLabels();
    }

    EditorViewController& m_editor;
    EditorTextView& m_view;
};

} // namespace

// Each line's text is its original number, so a shift shows as a difference between a line's
// number and its content. Every edit is undone before the next one starts, and the expected
// numbers rely on that: a failed undo makes the later checks fail too.
void SelfTestRunner::testLineNumbersAcrossEdits()
{
    EditorViewController editor(SelfTestHosts::editor());
    EditorFeatureTable::install(editor);
    QMainWindow window;
    window.setCentralWidget(editor.view());
    QStringList numbers;
    for (int i = 1; i <= 3000; ++i)
        numbers.append(QString::number(i));
    auto document = std::make_shared<Document>();
    document->untitledName = QStringLiteral("Lines.txt");
    document->setContent(numbers.join(u'\n'));
    editor.setDocument(document);
    editor.ensureInitialTab();
    window.resize(900, 620);
    // The window is not shown here, so its layout is activated by hand and the editor laid out at
    // the new size before the gutter is read.
    window.layout()->activate();
    editor.relayout();
    MemoryAuditRunner::pump(0.3);

    EditorTextView* view = editor.editorTextView();
    // Everything below uses the view, so its absence is reported as one failure and the test ends.
    if (!view) {
        check(false, QStringLiteral("Line-number test editor is available"));
        window.close();
        return;
    }
    // Set on the view itself, so the gutter is on whatever state the editor came up with.
    view->showsLineNumbers = true;
    view->setTextContainerInset(QSizeF(50, 4));
    view->updateLineNumberLabels();
    view->rebuildLineStarts();
    view->updateLineNumberLabels();
    LineNumbering lines(editor, *view);
    const auto countIs = [&lines](qsizetype expected) { return lines.count() == expected; };
    const auto countDetail = [&lines] { return QStringLiteral("count=%1").arg(lines.count()); };
    // An empty gutter is a failure of its own, because the loop would find nothing wrong with an
    // empty list. {1499, 1500, 1501} passes; {1499, 1501} fails.
    const auto sequential = [](const std::vector<qsizetype>& shown, const QString& name) {
        if (shown.empty()) {
            check(false, name, [] { return QStringLiteral("no visible line numbers"); });
            return;
        }
        bool consecutive = true;
        for (size_t i = 1; i < shown.size(); ++i)
            consecutive = consecutive && shown[i] == shown[i - 1] + 1;
        check(consecutive, name, [&shown] { return numberList(shown, 0, shown.size()); });
    };
    // Accepts the line as the first or the second label, since the line above may still be partly
    // visible after scrolling. For 1500 the list must contain 1500 and begin with 1499 or 1500.
    const auto shownAt = [](const std::vector<qsizetype>& shown, qsizetype line) {
        return contains(shown, line) && !shown.empty() && (shown.front() == line - 1 || shown.front() == line);
    };
    const auto labelsDetail = [&lines](const std::vector<qsizetype>& shown) {
        return QStringLiteral("labels=") + firstNumbers(shown, 8) + QStringLiteral(" starts=%1").arg(lines.count());
    };
    // Shared by the status checks: statusShows() fills it while the arguments of check() are
    // evaluated, and statusDetail holds it by reference, so the detail shows the text that was
    // just compared.
    QString status;
    const auto statusDetail = [&status] { return status; };

    check(countIs(3000), QStringLiteral("A 1–3000 document has 3000 line starts"), countDetail);
    check(lines.lineOf(0) == 1, QStringLiteral("The first line is line 1"));
    check(lines.lineOf(view->string().size()) == 3000, QStringLiteral("The end of the text is line 3000"));
    // start(1500) and start(3000) below index the table directly, so a shorter table has to end
    // the test here.
    if (lines.count() < 3000) {
        check(false, QStringLiteral("Lines 1500 and 3000 exist"));
        window.close();
        return;
    }
    check(lines.lineOf(lines.start(1500)) == 1500, QStringLiteral("The start of line 1500 maps to 1500"));
    check(lines.lineOf(lines.start(3000)) == 3000, QStringLiteral("The start of line 3000 maps to 3000"));
    check(lines.text(1) == u"1" && lines.text(1500) == u"1500" && lines.text(3000) == u"3000",
          QStringLiteral("Line contents match their numbers"), [&] { return lines.texts({1, 1500, 3000}); });
    check(lines.statusShows(1500, status), QStringLiteral("Status bar reports line 1500 at the start of that line"),
          statusDetail);

    std::vector<qsizetype> shown = lines.show(1);
    check(!shown.empty() && shown.front() == 1, QStringLiteral("The gutter starts at line 1"),
          [&shown] { return firstNumbers(shown, 5); });
    sequential(shown, QStringLiteral("Visible line numbers are consecutive at the top"));
    shown = lines.show(1500);
    check(shownAt(shown, 1500), QStringLiteral("Scrolling to 1500 shows line 1500 at the top (or its partial predecessor)"),
          [&shown] { return firstNumbers(shown, 5); });
    sequential(shown, QStringLiteral("Visible line numbers are consecutive at 1500"));
    shown = lines.show(3000);
    // The last line need not be able to reach the top of the view, so the end of the label list is
    // checked here and not its front.
    check(!shown.empty() && shown.back() == 3000, QStringLiteral("The gutter reaches line 3000"),
          [&shown] { return lastNumbers(shown, 5); });
    sequential(shown, QStringLiteral("Visible line numbers are consecutive at the bottom"));

    lines.insert(QStringLiteral("1.5\n"), 2);
    check(countIs(3001), QStringLiteral("Inserting near the top adds one line"));
    check(lines.text(1) == u"1" && lines.text(2) == u"1.5" && lines.text(3) == u"2",
          QStringLiteral("The inserted top line pushes later lines down"), [&] { return lines.texts({1, 2, 3}); });
    check(lines.text(1501) == u"1500" && lines.text(3001) == u"3000",
          QStringLiteral("Old lines 1500 and 3000 shift to 1501 and 3001"), [&] { return lines.texts({1501, 3001}); });
    check(lines.lineOf(lines.start(1501)) == 1501, QStringLiteral("Line mapping follows the top insertion"));
    check(lines.statusShows(1501, status), QStringLiteral("Status bar reports 1501 after the top insertion"), statusDetail);
    shown = lines.show(1501);
    check(shownAt(shown, 1501), QStringLiteral("The gutter shifts after the top insertion"),
          [&] { return labelsDetail(shown); });

    lines.undo();
    check(countIs(3000), QStringLiteral("Undo removes the inserted top line"));
    check(lines.text(2) == u"2" && lines.text(1500) == u"1500" && lines.text(3000) == u"3000",
          QStringLiteral("Undo restores the original top/middle/bottom lines"), [&] { return lines.texts({2, 1500, 3000}); });
    check(lines.statusShows(1500, status), QStringLiteral("Status bar returns to 1500 after undo"), statusDetail);
    shown = lines.show(1500);
    check(shownAt(shown, 1500), QStringLiteral("The gutter returns to 1500 after undo"), [&] { return labelsDetail(shown); });

    // Checks that redo brings the line back; the undo after it returns the document to 3000 lines
    // for the middle insertion.
    lines.redo();
    check(countIs(3001) && lines.text(1501) == u"1500", QStringLiteral("Redo restores the top insertion"));

    lines.undo();
    lines.insert(QStringLiteral("1499.5\n"), 1500);
    check(countIs(3001), QStringLiteral("Inserting in the middle adds one line"));
    check(lines.text(1500) == u"1499.5" && lines.text(1501) == u"1500" && lines.text(3001) == u"3000",
          QStringLiteral("The middle insertion shifts only later lines"), [&] { return lines.texts({1500, 1501, 3001}); });
    check(lines.statusShows(1501, status), QStringLiteral("Status bar reflects the middle insertion"), statusDetail);
    shown = lines.show(1501);
    check(shownAt(shown, 1501), QStringLiteral("The gutter reflects the middle insertion"),
          [&shown] { return firstNumbers(shown, 8); });

    lines.undo();
    check(countIs(3000) && lines.text(1500) == u"1500", QStringLiteral("Undo restores the middle insertion"));

    lines.insert(QStringLiteral("2999.5\n"), 3000);
    check(countIs(3001), QStringLiteral("Inserting near the end adds one line"));
    check(lines.text(3000) == u"2999.5" && lines.text(3001) == u"3000", QStringLiteral("The end insertion shifts the last line"),
          [&] { return lines.texts({3000, 3001}); });
    check(lines.lineOf(view->string().size()) == 3001, QStringLiteral("The end of the text maps to 3001 after insertion"));
    check(lines.statusShows(3001, status), QStringLiteral("Status bar reaches 3001 after the end insertion"), statusDetail);
    shown = lines.show(3001);
    check(!shown.empty() && shown.back() == 3001, QStringLiteral("The gutter reaches 3001 after the end insertion"));

    lines.undo();
    check(countIs(3000) && lines.text(3000) == u"3000", QStringLiteral("Undo restores the end insertion"));

    lines.insert(QStringLiteral("A\nB\nC\n"), 2000);
    check(countIs(3003), QStringLiteral("A three-line insert adds three lines"));
    check(lines.text(2000) == u"A" && lines.text(2001) == u"B" && lines.text(2002) == u"C" && lines.text(2003) == u"2000"
              && lines.text(3003) == u"3000",
          QStringLiteral("Multi-line insert and shifted lines are all numbered correctly"), [&] {
              return QStringList{lines.text(2000), lines.text(2001), lines.text(2002), lines.text(2003), lines.text(3003)}
                  .join(u'|');
          });
    lines.undo();
    check(countIs(3000) && lines.text(2000) == u"2000", QStringLiteral("Undo removes the whole multi-line insert"));

    if (lines.count() <= 100) {
        check(false, QStringLiteral("Line 100/101 starts exist for deletion"));
        window.close();
        return;
    }
    lines.deleteLines(100, 101);
    check(countIs(2999), QStringLiteral("Deleting one line leaves 2999 line starts"));
    check(lines.text(100) == u"101" && lines.text(999) == u"1000" && lines.text(2999) == u"3000",
          QStringLiteral("Lines after the deletion are renumbered"), [&] { return lines.texts({100, 999, 2999}); });
    check(lines.statusShows(100, status), QStringLiteral("Status bar shows line 100 after deleting the original line 100"),
          statusDetail);
    shown = lines.show(1000);
    check(shownAt(shown, 1000), QStringLiteral("The gutter shows 1000 after a line is deleted"),
          [&shown] { return firstNumbers(shown, 8); });
    lines.undo();
    check(countIs(3000) && lines.text(100) == u"100" && lines.text(1000) == u"1000" && lines.text(3000) == u"3000",
          QStringLiteral("Undo restores the deleted line and the numbering"), [&] { return lines.texts({100, 1000, 3000}); });

    if (lines.count() <= 510) {
        check(false, QStringLiteral("Block deletion starts exist"));
        window.close();
        return;
    }
    lines.deleteLines(500, 511);
    check(countIs(2989), QStringLiteral("Deleting an 11-line block leaves 2989 line starts"));
    check(lines.text(500) == u"511" && lines.text(2989) == u"3000",
          QStringLiteral("The block deletion renumbers the rest of the file"), [&] { return lines.texts({500, 2989}); });
    lines.undo();
    check(countIs(3000) && lines.text(500) == u"500" && lines.text(3000) == u"3000",
          QStringLiteral("Undo restores the whole deleted block"));
    window.close();
}

// Uses 2000 lines so that the text is far taller than the view and the scroller has something to
// scroll. The state of the scroller is checked first, then its effect on the text offset.
void SelfTestRunner::testEditorScroller()
{
    EditorViewController editor(SelfTestHosts::editor());
    EditorFeatureTable::install(editor);
    editor.view();
    auto document = std::make_shared<Document>();
    document->untitledName = QStringLiteral("Scroll.txt");
    QString content;
    for (int i = 0; i < 2000; ++i)
        content += QStringLiteral("line of text\n");
    document->setContent(content);
    editor.setDocument(document);
    editor.ensureInitialTab();
    editor.relayout();
    MemoryAuditRunner::pump(0.2);

    EditorScroller* scroller = editor.editorScroller();
    if (!scroller) {
        check(false, QStringLiteral("Editor scroller exists"));
        return;
    }
    check(!scroller->isHidden(), QStringLiteral("Editor scroller is visible"));
    const QRect frame = scroller->geometry();
    check(frame.width() > 0 && frame.height() > 0, QStringLiteral("Editor scroller has a layout frame"), [frame] {
        return QStringLiteral("frame=") + FailureDetails::frame(frame);
    });
    // A proportion of 1 would mean that the whole document fits, and 0 would leave no knob, so
    // both ends are excluded.
    check(scroller->knobProportion() > 0 && scroller->knobProportion() < 1,
          QStringLiteral("Editor scroller shows a proportional knob"),
          [scroller] { return QStringLiteral("knob=") + decimal(scroller->knobProportion()); });
    check(scroller->isEnabled(), QStringLiteral("Editor scroller is enabled for long documents"));

    // Sets the knob halfway and then sends the action, which stands in for a drag. The offset may
    // follow later, so the test waits for it and then checks it again, as the wait can end without
    // success.
    scroller->setDoubleValue(0.5);
    scroller->sendAction();
    MemoryAuditRunner::pumpUntil([&editor] { return editor.textScrollOffset() > 0; });
    check(editor.textScrollOffset() > 0, QStringLiteral("Dragging the scroller changes the editor offset"),
          [&editor] { return QStringLiteral("offset=") + decimal(editor.textScrollOffset()); });
}
