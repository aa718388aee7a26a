// Self-tests of typing and undo in the editor's text view and its controller.
#include "SelfTestHosts.h"
#include "SelfTestRunner.h"

#include "FailureDetails.h"
#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentDefaults.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Platform/Foundation/UndoManager.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <memory>

namespace {

using FailureDetails::quoted;

QString rangeText(Platform::TextRange range)
{
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}

// Reserves the final length up front, so the large fixtures grow without repeated reallocation. A
// count of 0 gives the empty text.
QString repeated(const QString& line, int count)
{
    QString text;
    text.reserve(line.size() * count);
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

} // namespace

void SelfTestRunner::testTextInputAndUndo()
{
    // Declared before the view because locals are destroyed in reverse order: the view holds a
    // callback that refers to this manager and has to go first.
    Platform::UndoManager undoManager;
    auto view = std::make_unique<EditorTextView>();
    view->setGeometry(0, 0, 400, 200);
    view->setEditable(true);
    view->autoIndentEnabled = true;
    view->useSoftTabs = true;
    view->setTabWidth(4);
    // The view gets its undo manager through this callback, so the test can call undo() and redo()
    // on the manager directly and see the view's text change.
    view->setDocumentUndoManager([&undoManager] { return &undoManager; });

    const auto text = [&view] { return view->string(); };

    view->insertText(QStringLiteral("hello"), Platform::TextRange{0, 0});
    check(text() == QStringLiteral("hello"), QStringLiteral("Typing inserts text"), text);

    undoManager.undo();
    check(text().isEmpty(), QStringLiteral("Undo removes typed text"), text);

    undoManager.redo();
    check(text() == QStringLiteral("hello"), QStringLiteral("Redo restores typed text"), text);

    view->setString(QStringLiteral("if true {"));
    // The caret must stand behind the brace, since the newline goes in at the selection and the
    // indent is expected to follow the opened block.
    view->setSelectedRange(Platform::TextRange{view->string().size(), 0});
    view->insertNewline();
    check(text().contains(QStringLiteral("if true {\n    ")), QStringLiteral("Auto-indent adds a code indent"), text);

    view->setString(QString());
    view->setSelectedRange(Platform::TextRange{0, 0});
    // At column 0 with a tab width of 4, a soft tab fills up to the next stop with four spaces.
    // The failure text is quoted because bare spaces would be invisible.
    view->insertTab();
    check(text() == QStringLiteral("    "), QStringLiteral("Soft tab inserts spaces"),
          [&text] { return quoted(text()); });
}

// Pastes 20000 lines of 12 characters (240000) into the middle of 50000 lines of 38 (1900000),
// then checks text, caret and time through undo and redo. The caret starts at 950000 and has to
// end at 1190000 after the paste. The later steps reuse `middle`, so the text has to be back at
// its original length before they start.
void SelfTestRunner::testLargePasteUndoAndCaret()
{
    EditorViewController editor(SelfTestHosts::editor());
    EditorFeatureTable::install(editor);
    editor.view();
    const QString base = repeated(QStringLiteral("0123456789 abcdefghijklmnopqrstuvwxyz\n"), 50000);
    const QString paste = repeated(QStringLiteral("PASTED LINE\n"), 20000);
    auto document = std::make_shared<Document>();
    document->untitledName = QStringLiteral("Large.txt");
    document->setContent(base);
    editor.setDocument(document);
    editor.ensureInitialTab();

    EditorTextView* view = editor.editorTextView();
    if (!view) {
        check(false, QStringLiteral("Large document editor is available"));
        return;
    }
    // Gives the newly opened tab time to settle before the middle is measured and the timing
    // starts.
    MemoryAuditRunner::pump(0.3);
    const qsizetype middle = view->string().size() / 2;
    const auto selection = [view] { return QStringLiteral("selection=") + rangeText(view->selectedRange()); };
    const auto length = [view] { return QStringLiteral("length=%1").arg(view->string().size()); };
    view->setSelectedRange(Platform::TextRange{middle, 0});

    // The clipboard is filled before the timer starts, so the measured time covers the paste
    // alone.
    QGuiApplication::clipboard()->setText(paste);
    QElapsedTimer timer;
    timer.start();
    view->paste();
    // Taken before pumping: it measures how long the call itself blocks, not the work done later
    // by the event loop.
    const double pasteSeconds = timer.nsecsElapsed() / 1e9;
    MemoryAuditRunner::pumpUntil([&] { return view->string().size() == base.size() + paste.size(); });
    check(view->string().size() == base.size() + paste.size(), QStringLiteral("Large paste inserts the whole string"), length);
    check(view->selectedRange().location == middle + paste.size(),
          QStringLiteral("Large paste leaves the caret after the pasted text"), selection);
    check(pasteSeconds < 5.0, QStringLiteral("Large paste completes promptly"),
          [pasteSeconds] { return QString::asprintf("%.2fs", pasteSeconds); });
    // Printed whether or not the checks pass. The text is plain ASCII with one byte per character,
    // so the sizes come out as 234 KB into 1855 KB.
    RunnerOutput::line(QString::asprintf("INFO Large paste %.0f KB into %.0f KB in %.2fs", paste.toUtf8().size() / 1024.0,
                                         base.toUtf8().size() / 1024.0, pasteSeconds));

    timer.restart();
    view->undoManager()->undo();
    const double undoSeconds = timer.nsecsElapsed() / 1e9;
    MemoryAuditRunner::pumpUntil([&] { return view->string() == base; });
    check(view->string() == base, QStringLiteral("Undo removes the large paste"), length);
    check(view->selectedRange().location == middle, QStringLiteral("Undo restores the caret before the paste"), selection);
    check(undoSeconds < 5.0, QStringLiteral("Large undo completes promptly"),
          [undoSeconds] { return QString::asprintf("%.2fs", undoSeconds); });
    RunnerOutput::line(QString::asprintf("INFO Large undo %.2fs", undoSeconds));

    view->undoManager()->redo();
    MemoryAuditRunner::pumpUntil([&] { return view->string().size() == base.size() + paste.size(); });
    check(view->string().size() == base.size() + paste.size(), QStringLiteral("Redo restores the large paste"));
    check(view->selectedRange().location == middle + paste.size(),
          QStringLiteral("Redo restores the caret after the paste"), selection);
    // Returns to the base text, so that `middle` again means the same place for the two small
    // edits below.
    view->undoManager()->undo();
    MemoryAuditRunner::pump(0.2);

    view->setSelectedRange(Platform::TextRange{middle, 0});
    view->insertText(QStringLiteral("A"), Platform::TextRange{middle, 0});
    MemoryAuditRunner::pump(0.1);
    // The second edit is made 20000 characters further on, so the caret is far from the first. The
    // two undo() calls then have to take back B and A in turn and bring the caret back to
    // `middle`.
    view->setSelectedRange(Platform::TextRange{middle + 20000, 0});
    view->insertText(QStringLiteral("B"), Platform::TextRange{middle + 20000, 0});
    MemoryAuditRunner::pump(0.1);
    view->undoManager()->undo();
    MemoryAuditRunner::pump(0.1);
    view->undoManager()->undo();
    MemoryAuditRunner::pumpUntil([&] { return view->selectedRange().location == middle; });
    check(view->selectedRange().location == middle, QStringLiteral("Undo restores the caret to the original edit point"),
          [&] { return selection() + QStringLiteral(" cursor=%1").arg(middle); });

    view->setSelectedRange(Platform::TextRange{middle, 5000});
    // Inserting empty text over a range deletes it. Undo has to bring back the whole selection of
    // 5000 characters, not merely a caret at its start.
    view->insertText(QString(), Platform::TextRange{middle, 5000});
    MemoryAuditRunner::pump(0.1);
    view->undoManager()->undo();
    MemoryAuditRunner::pumpUntil([&] { return view->selectedRange() == Platform::TextRange{middle, 5000}; });
    check(view->selectedRange() == Platform::TextRange{middle, 5000}, QStringLiteral("Undo restores a deleted selection"),
          selection);
}

// Works on the application's real defaults, so the stored setting is remembered first and put back
// at the end.
void SelfTestRunner::testUndoLimitSetting()
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    const QString key = QStringLiteral("UndoLimit");
    // Remembers whether a value was stored at all, apart from the value itself, so that an unset
    // key can be unset again.
    const bool hadValue = defaults.hasStoredValue(key);
    const QJsonValue saved = defaults.object(key);

    defaults.setInteger(key, 0);
    auto first = std::make_shared<Document>(DocumentDefaults::undoLimit());
    check(first->undoManager().levelsOfUndo() == 0, QStringLiteral("Undo limit defaults to unlimited"));

    defaults.setInteger(key, 3);
    // The limit is read when a document is created. `first` therefore keeps 0 although the setting
    // is now 3, which makes it the right document for the open-tab test below.
    auto second = std::make_shared<Document>(DocumentDefaults::undoLimit());
    check(second->undoManager().levelsOfUndo() == 3, QStringLiteral("New documents use the undo limit"),
          [&] { return QStringLiteral("levels=%1").arg(second->undoManager().levelsOfUndo()); });

    {
        EditorViewController editor(SelfTestHosts::editor());
        EditorFeatureTable::install(editor);
        editor.view();
        editor.setDocument(first);
        editor.ensureInitialTab();
        // Changing the setting does not reach documents that already exist, so the editor has to
        // pass the new limit on to its tabs: `first` goes from 0 to 3.
        editor.applyUndoLimit(3);
        check(first->undoManager().levelsOfUndo() == 3, QStringLiteral("Open tabs receive the undo limit"),
              [&] { return QStringLiteral("levels=%1").arg(first->undoManager().levelsOfUndo()); });
        defaults.setInteger(key, 0);
        editor.applyUndoLimit(0);
    }

    // Writing a value back for a key that had none would turn a default into a stored setting, so
    // such a key is removed instead.
    if (hadValue)
        defaults.set(key, saved);
    else
        defaults.removeObject(key);
}
