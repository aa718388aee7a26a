/*
 * Gives each test a temporary folder holding a root to search, a settings file beside that root,
 * and helpers to write and read files. Relative names are resolved under the root, while outside()
 * yields places next to it.
 */
#pragma once

#include <Platform/Foundation/UserDefaults.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// A scratch tree and settings file of its own for every test.
class SearchFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs without its folder.
        ASSERT_TRUE(m_folder.isValid());
        m_root = QDir::cleanPath(m_folder.path() + QStringLiteral("/root"));
        ASSERT_TRUE(QDir().mkpath(m_root));
        Platform::UserDefaults::setStandardFileOverride(m_folder.filePath(QStringLiteral("settings.json")));
    }

    QString rootPath() const { return m_root; }
    QUrl root() const { return QUrl::fromLocalFile(m_root); }
    QString path(const QString& relative) const { return m_root + u'/' + relative; }
    QUrl url(const QString& relative) const { return QUrl::fromLocalFile(path(relative)); }
    // A place outside the root.
    QString outside(const QString& name) const { return m_folder.filePath(name); }

    void write(const QString& relative, const QByteArray& bytes) const { writeAt(path(relative), bytes); }

public:
    static void writeAt(const QString& filePath, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(filePath).absolutePath());
        QFile file(filePath);
        // ASSERT_TRUE returns from this function only, so a caller carries on after a failure.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(filePath);
        file.write(bytes);
    }

protected:
    void makeFolder(const QString& relative) const { QDir().mkpath(path(relative)); }
    QByteArray read(const QString& relative) const { return readAt(path(relative)); }
    static QByteArray readAt(const QString& filePath)
    {
        QFile file(filePath);
        // The marker keeps a missing file apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

private:
    // Removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir m_folder;
    QString m_root;
};
