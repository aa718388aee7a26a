#pragma once

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>

#include <Korvex/Verification/MemoryAuditRunner.h>

#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Documents/SessionStore.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/Alert.h>
#include <tests/support/AlertAnswers.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

// A delegate on scratch settings, session, sidecar and recovery folders. Alerts
// are answered from a queue (cancel when it is empty) and recorded.
class AppShellTest : public testing::Test {
protected:
    using ShownAlert = AlertAnswers::ShownAlert;

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_previousSettings = Platform::UserDefaults::standard().filePath();
        Platform::UserDefaults::setStandardFileOverride(path("settings.json"));
        SessionFileStore::overrideDirectory = QUrl::fromLocalFile(path("Session"));
        RecoveryStore::overrideDirectory = QUrl::fromLocalFile(path("Autosave"));
    }

    void TearDown() override
    {
        delegate.reset();
        MemoryAuditRunner::pump(0.05);
        SessionStore::overrideFileURL.reset();
        SessionFileStore::overrideDirectory.reset();
        RecoveryStore::overrideDirectory.reset();
        Platform::UserDefaults::setStandardFileOverride(m_previousSettings);
    }

    AppDelegate& launch()
    {
        delegate = std::make_unique<AppDelegate>();
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        MemoryAuditRunner::pump(0.05);
        return *delegate;
    }

    // The running delegate goes away as an abrupt end would leave things: no quit path.
    void endAbruptly()
    {
        delegate.reset();
        MemoryAuditRunner::pump(0.05);
    }

    QString path(const QString& name) const { return m_folder.filePath(name); }

    QUrl writeFile(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path(name));
    }

    static QByteArray readFile(const QString& filePath)
    {
        QFile file(filePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<AppDelegate> delegate = std::make_unique<AppDelegate>();
    AlertAnswers alertAnswers;
    std::deque<int>& answers = alertAnswers.answers;
    std::vector<ShownAlert>& alerts = alertAnswers.alerts;

private:
    QTemporaryDir m_folder;
    QString m_previousSettings;
};
