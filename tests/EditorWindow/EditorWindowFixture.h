#pragma once

#include <tests/support/EventWait.h>
#include <tests/support/FakeEditorHost.h>
#include <tests/Documents/DocumentsTestSupport.h>

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Editor/EditorAutoSave.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/EditorClosedTabsFeature.h>
#include <Korvex/Editor/EditorFileWatchFeature.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/FileSystemWatcher.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/SavePanel.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <functional>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

// A tab strip that only keeps its documents and shows the selected one.
class FakeTabStrip : public EditorTabStrip {
public:
    explicit FakeTabStrip(EditorViewController& editor) : m_editor(editor) {}
    QList<std::shared_ptr<Document>> documents() const override { return m_documents; }
    void addTab(std::shared_ptr<Document> document, bool notifyDelegate, bool select) override
    {
        m_documents.append(document);
        if (notifyDelegate && select)
            m_editor.switchToDocument(document);
    }
    bool selectTab(const QUrl& fileURL) override
    {
        for (const auto& document : m_documents) {
            if (document->fileURL == fileURL) {
                m_editor.switchToDocument(document);
                return true;
            }
        }
        return false;
    }
    void syncTab(const Document&) override {}
    void clearTabs() override { m_documents.clear(); }
    bool isViewShown() const override { return true; }
    bool closeTab(const Document& document) override
    {
        for (qsizetype i = 0; i < m_documents.size(); ++i) {
            if (m_documents[i].get() == &document) {
                m_editor.tabDidClose(m_documents.takeAt(i));
                return true;
            }
        }
        return false;
    }

private:
    EditorViewController& m_editor;
    QList<std::shared_ptr<Document>> m_documents;
};

// An editor controller with its view built but never shown, a scratch folder
// for files, settings, recovery copies and sidecars, and every question the
// editor may ask answered by the test: `alertAnswers` in order (cancel once
// they run out), `saveAnswers` for save panels (cancel once they run out); what
// it asks of the application is recorded in `host`.
class EditorWindowTest : public DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        // As the application registers it.
        Platform::UserDefaults::standard().registerDefaults({{QStringLiteral("AutoSaveInterval"), 30}});
        RecoveryStore::overrideDirectory = QUrl::fromLocalFile(path(QStringLiteral("Recovery")));
        SessionFileStore::overrideDirectory = QUrl::fromLocalFile(path(QStringLiteral("Session")));
        Platform::Alert::answerHookForTesting = [this](const Platform::Alert& alert) {
            alertsShown.append(alert.messageText);
            if (alertAnswers.isEmpty())
                return alert.cancelButtonIndex() >= 0 ? Platform::Alert::firstButtonReturn + alert.cancelButtonIndex()
                                                      : Platform::Alert::abortResponse;
            return alertAnswers.takeFirst();
        };
        Platform::SavePanel::answerHookForTesting = [this](const Platform::SavePanel&) -> std::optional<QUrl> {
            ++savePanelsShown;
            if (saveAnswers.isEmpty())
                return std::nullopt;
            return saveAnswers.takeFirst();
        };
        // No real language server starts under these tests; the language tests install fakes.
        EditorLanguageFeature::clientFactory() = [](const QUrl&, const Platform::TextRope&) { return nullptr; };
        editor = EditorFeatureTable::makeEditor(host);
        editor->view();
        EditorFeatures::of<EditorFileWatchFeature>(*editor).applicationIsActive = [] { return true; };
    }

    void TearDown() override
    {
        editor.reset();
        Platform::Alert::answerHookForTesting = {};
        Platform::SavePanel::answerHookForTesting = {};
        RecoveryStore::overrideDirectory.reset();
        SessionFileStore::overrideDirectory.reset();
    }

    QString recoveryCopy(const QUuid& tabID) const
    {
        QFile file(path(QStringLiteral("Recovery/") + tabID.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool hasRecoveryCopy(const QUuid& tabID) const
    {
        return QFile::exists(path(QStringLiteral("Recovery/") + tabID.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".txt")));
    }

    // A document read from a file and shown in the editor.
    std::shared_ptr<Document> showFile(const QUrl& file)
    {
        auto document = std::make_shared<Document>();
        EXPECT_TRUE(document->read(file).has_value());
        editor->setDocument(document);
        return document;
    }
    std::shared_ptr<Document> showText(const QString& text)
    {
        auto document = std::make_shared<Document>();
        document->setContent(text);
        editor->setDocument(document);
        return document;
    }
    // Typing at the caret, as the keyboard does (through the view's edit path).
    void type(const QString& text) { view().insertText(text); }
    EditorTextView& view() { return *editor->editorTextView(); }

    static void pump(double seconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < seconds * 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Runs the event loop until `done` holds or `seconds` pass; whether it holds.
    static bool waitFor(const std::function<bool()>& done, double seconds = eventWaitLimitMs / 1000.0)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < seconds * 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // What the editor asked of the application.
    FakeEditorHost host;
    std::unique_ptr<EditorViewController> editor;
    QList<int> alertAnswers;
    QStringList alertsShown;
    QList<QUrl> saveAnswers;
    int savePanelsShown = 0;
};
