// An extra pane's language state: the file a pane shows has its server, its
// underlines and hints are drawn in the pane, and the window's status line tells
// about it while the pane has the focus.
#include <tests/support/EventWait.h>
#include "PanesFixture.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorOverlayLayer.h>
#include <Korvex/Editor/EditorPaneLayout.h>
#include <Korvex/Editor/EditorStatusBar.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/StatusBarTextView.h>
#include <Korvex/Language/LanguageServerClient.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The length counts the bytes of the encoded body, so it is taken from the QByteArray after
// serialising; a count of QString characters would be wrong for text outside ASCII.
QByteArray frame(const QJsonObject& message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    return "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QJsonObject position(int line, int character)
{
    return {{QStringLiteral("line"), line}, {QStringLiteral("character"), character}};
}

// Replaces the language servers of the window and its panes with in-process clients. A test waits
// for the client of a file with clientFor(), then plays the server's part by passing framed
// messages to receiveForTesting().
class PaneLanguageTest : public PanesTest {
protected:
    void SetUp() override
    {
        PanesTest::SetUp();
        // The list is reached through a static call and so outlives a fixture. It is cleared here
        // and again in TearDown, so that a language marked as failed in one test does not carry
        // over into another.
        EditorLanguageFeature::failedLanguages().clear();
        // Fakes that answer what the test says, one per document shown.
        EditorLanguageFeature::clientFactory() = [this](const QUrl& url, const Platform::TextRope& text) {
            // The empty lambda drops whatever the client sends, so replies come solely from the
            // test. The capability object announces inlay hints, which the hint request further
            // down relies on.
            auto client = LanguageServerClient::makeForTesting(
                url, text, [](const QByteArray&) {},
                QJsonObject{{QStringLiteral("inlayHintProvider"), true}});
            clients.append(client);
            return client;
        };
    }
    void TearDown() override
    {
        PanesTest::TearDown();
        EditorLanguageFeature::failedLanguages().clear();
    }

    // The client made for `file`, once one is.
    std::shared_ptr<LanguageServerClient> clientFor(const QUrl& file)
    {
        // Stays null if the wait runs out, so callers must check it. There is no break in the
        // loop: with several running clients for one file, the one made last wins.
        std::shared_ptr<LanguageServerClient> found;
        waitFor([&] {
            for (const auto& client : std::as_const(clients))
                if (client->fileURL() == file && !client->isStopped())
                    found = client;
            return found != nullptr;
        });
        return found;
    }
    QString statusText()
    {
        // Refreshed by hand so the text read below reflects the current focus and diagnostics, not
        // an earlier update.
        editor->updateStatusBar();
        const StatusBarTextView* bar = EditorFeatures::of<EditorStatusBar>(*editor).view();
        return bar ? bar->string() : QString();
    }

    // One entry for each call of the factory, in the order made. The shared pointers keep stopped
    // clients alive too, which is why clientFor() has to filter them out.
    QList<std::shared_ptr<LanguageServerClient>> clients;
};

} // namespace

TEST_F(PaneLanguageTest, APaneShowsItsFilesDiagnosticsHintsAndLanguageState)
{
    const QUrl first = writeFile(QStringLiteral("first.cpp"), "int a;\n");
    const QUrl second = writeFile(QStringLiteral("second.cpp"), "int f(int x);\nint b = f(1) + y;\n");
    // Opened in reverse, so that first.cpp is the one selected at the end and second.cpp is left
    // over for the extra pane.
    for (const QUrl& file : {second, first}) {
        auto document = std::make_shared<Document>();
        ASSERT_TRUE(document->read(file).has_value());
        tabs->addTab(document, true, true);
    }
    ASSERT_EQ(editor->document()->fileURL, first);
    editor->panes().setLayout(EditorPaneLayout::two);
    EditorViewController* pane = editor->panes().hosts()[0]->editor();
    ASSERT_EQ(pane->document()->fileURL, second);

    const auto client = clientFor(second);
    ASSERT_TRUE(client) << "no server for the pane's file";
    ASSERT_TRUE(waitFor([&] { return client->isReady(); }));
    // The message goes straight into the client, with no process or pipe between. The uri must be
    // that of the pane's file, in its encoded form.
    client->receiveForTesting(frame(
        {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
         {QStringLiteral("method"), QStringLiteral("textDocument/publishDiagnostics")},
         {QStringLiteral("params"),
          QJsonObject{{QStringLiteral("uri"), second.toString(QUrl::FullyEncoded)},
                      {QStringLiteral("diagnostics"),
                       QJsonArray{QJsonObject{{QStringLiteral("range"), QJsonObject{{QStringLiteral("start"), position(1, 15)},
                                                                                    {QStringLiteral("end"), position(1, 16)}}},
                                              {QStringLiteral("severity"), 1},
                                              {QStringLiteral("message"), QStringLiteral("use of undeclared identifier 'y'")}}}}}}}));

    // Underlined in the pane's own text view, and nowhere in the window's.
    const auto underlines = pane->editorTextView()->layoutManager().overlays(EditorOverlayLayer::diagnostics);
    ASSERT_EQ(underlines.size(), 1u);
    // The first line has 13 characters and a newline, so the second starts at offset 14; character
    // 15 on it, the y, is at 14 + 15 = 29.
    EXPECT_EQ(underlines[0].range, (Platform::TextRange{29, 1}));
    EXPECT_TRUE(view().layoutManager().overlays(EditorOverlayLayer::diagnostics).empty());

    // The pane's hints are asked of its server and take room in its text.
    EditorLanguageFeature& paneLanguage = EditorFeatures::of<EditorLanguageFeature>(*pane);
    paneLanguage.requestLSPHints();
    // Without a pending request there would be no id to answer, and last() below must not be
    // called on an empty list.
    ASSERT_FALSE(client->pendingRequestIDsForTesting().isEmpty());
    // The reply carries the id of the newest pending request, which is how the client pairs it
    // with the hints just asked for.
    client->receiveForTesting(frame({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                     {QStringLiteral("id"), client->pendingRequestIDsForTesting().last()},
                                     {QStringLiteral("result"), QJsonArray{QJsonObject{{QStringLiteral("position"), position(1, 10)},
                                                                                      {QStringLiteral("label"), QStringLiteral("x:")}}}}}));
    ASSERT_EQ(paneLanguage.inlineHints().size(), 1u);
    EXPECT_EQ(paneLanguage.inlineHints()[0].offset, 24);

    // The status line tells about the pane with the focus: its server and its count.
    QApplication::setActiveWindow(window.get());
    // Qt gives keyboard focus within the active window, hence the activation first. The change is
    // then waited for, as it may need events to be processed.
    pane->editorTextView()->setFocus();
    ASSERT_TRUE(waitFor([&] { return editor->panes().focusedEditor() == pane; }));
    const QString paneStatus = statusText();
    EXPECT_TRUE(paneStatus.contains(QStringLiteral("LSP"))) << paneStatus.toStdString();
    const QString oneDiagnostic = Localization::format(QStringLiteral("   ·   %d 診斷"), {1});
    EXPECT_TRUE(paneStatus.contains(oneDiagnostic)) << paneStatus.toStdString();
    view().setFocus();
    ASSERT_TRUE(waitFor([&] { return editor->panes().focusedEditor() == editor.get(); }));
    // The window's own file was sent no diagnostics, so the count has to vanish with the focus,
    // though the pane still has its underline.
    EXPECT_FALSE(statusText().contains(oneDiagnostic)) << statusText().toStdString();
}
