// Self-tests of typing and undo in the editor's text view.
#include "SelfTestRunner.h"

#include "EditorTextView.h"

#include <Platform/Foundation/UndoManager.h>

#include <memory>

namespace {

// The text as a double-quoted literal with quotes, backslashes and control
// characters escaped, so white space differences are visible in a failure line.
QString quotedLiteral(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

} // namespace

void SelfTestRunner::testTextInputAndUndo()
{
    Platform::UndoManager undoManager;
    auto view = std::make_unique<EditorTextView>();
    view->setGeometry(0, 0, 400, 200);
    view->setEditable(true);
    view->autoIndentEnabled = true;
    view->useSoftTabs = true;
    view->setTabWidth(4);
    view->setDocumentUndoManager([&undoManager] { return &undoManager; });

    const auto text = [&view] { return view->string(); };

    view->insertText(QStringLiteral("hello"), Platform::TextRange{0, 0});
    check(text() == QStringLiteral("hello"), QStringLiteral("Typing inserts text"), text);

    undoManager.undo();
    check(text().isEmpty(), QStringLiteral("Undo removes typed text"), text);

    undoManager.redo();
    check(text() == QStringLiteral("hello"), QStringLiteral("Redo restores typed text"), text);

    view->setString(QStringLiteral("if true {"));
    view->setSelectedRange(Platform::TextRange{view->string().size(), 0});
    view->insertNewline();
    check(text().contains(QStringLiteral("if true {\n    ")), QStringLiteral("Auto-indent adds a code indent"), text);

    view->setString(QString());
    view->setSelectedRange(Platform::TextRange{0, 0});
    view->insertTab();
    check(text() == QStringLiteral("    "), QStringLiteral("Soft tab inserts spaces"),
          [&text] { return quotedLiteral(text()); });
}
