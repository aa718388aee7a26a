/*
 * Base fixture for the document tests: it supplies a temporary folder, helpers that turn file
 * names into paths, URLs and bytes there, and a settings store redirected into the same folder
 * before the test body runs.
 */
#pragma once

#include <Platform/Foundation/UserDefaults.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// Every test gets its own folder and its own settings file, so nothing leaks into
// the user's settings or from one test into the next.
class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a folder.
        ASSERT_TRUE(m_folder.isValid());
        Platform::UserDefaults::setStandardFileOverride(path(QStringLiteral("settings.json")));
    }

    QString path(const QString& name) const { return m_folder.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

    QUrl writeFile(const QString& name, const QByteArray& bytes) const
    {
        // Opening truncates, so a name can be reused; the destructor flushes and closes before the
        // caller gets the URL.
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return url(name);
    }

    QByteArray readFile(const QString& name) const
    {
        QFile file(path(name));
        // A file that cannot be opened looks the same as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

public:
    static QByteArray fixture(const QString& relativePath)
    {
        QFile file(QStringLiteral(KORVEX_FIXTURES_DIR "/documents/") + relativePath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(relativePath);
        return file.readAll();
    }

protected:
    static Platform::UserDefaults& defaults() { return Platform::UserDefaults::standard(); }

private:
    QTemporaryDir m_folder;
};
