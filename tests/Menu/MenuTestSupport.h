#pragma once

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/App/MainMenu.h>
#include <Korvex/Appearance/AppLanguage.h>
#include <Korvex/Verification/MemoryAuditRunner.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/Alert.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Settings in a scratch file with Traditional Chinese in force, every alert
// answered (never shown), and an application delegate whose main menu is installed.
class MenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_previousSettings = Platform::UserDefaults::standard().filePath();
        Platform::UserDefaults::setStandardFileOverride(m_folder.filePath(QStringLiteral("settings.json")));
        setLanguage(AppLanguage::traditionalChinese);
        Platform::Alert::answerHookForTesting = [](const Platform::Alert& alert) {
            return alert.cancelButtonIndex() >= 0 ? Platform::Alert::firstButtonReturn + alert.cancelButtonIndex()
                                                  : Platform::Alert::abortResponse;
        };
        delegate = std::make_unique<AppDelegate>();
        delegate->becomeApplicationDelegate();
        MainMenu::install(makeMainMenu(delegate.get()));
    }

    void TearDown() override
    {
        MainMenu::install(nullptr);
        delegate.reset();
        MemoryAuditRunner::pump(0.05);
        Platform::Alert::answerHookForTesting = {};
        Platform::UserDefaults::setStandardFileOverride(m_previousSettings);
    }

    static void setLanguage(AppLanguage language)
    {
        Platform::UserDefaults::standard().set(QStringLiteral("AppLanguage"), AppLanguages::rawValue(language));
    }

    // Every item of a menu tree (submenu headings included), depth first.
    static void forEachItem(const QList<QAction*>& items, const std::function<void(QAction*)>& visit)
    {
        for (QAction* item : items) {
            if (item->isSeparator())
                continue;
            visit(item);
            if (QMenu* submenu = item->menu())
                forEachItem(submenu->actions(), visit);
        }
    }

    // The first item whose selector is `selector`.
    static QAction* itemWithSelector(QMenuBar* bar, const QString& selector)
    {
        QAction* found = nullptr;
        forEachItem(bar->actions(), [&](QAction* item) {
            if (!found && item->property("selector").toString() == selector)
                found = item;
        });
        return found;
    }

    static QMenu* topMenu(QMenuBar* bar, int index) { return bar->actions().at(index)->menu(); }

    std::unique_ptr<AppDelegate> delegate;

private:
    QTemporaryDir m_folder;
    QString m_previousSettings;
};

// MenuTest with one document window of the delegate, active.
class MenuWindowTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        window = delegate->createNewDocumentWindow();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    DocumentWindow* window = nullptr;
};
