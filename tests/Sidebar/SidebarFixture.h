#pragma once

#include <tests/support/FakeSidebarHost.h>

#include <Korvex/Sidebar/SidebarViewController.h>
#include <Platform/UI/Alert.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A scratch folder with helpers to fill it.
struct ScratchTree {
    QTemporaryDir dir;
    QString path(const QString& relative) const { return dir.filePath(relative); }
    void file(const QString& relative, const QByteArray& contents = "x")
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile out(path(relative));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }
    void folder(const QString& relative) { QDir().mkpath(path(relative)); }
    QUrl url(const QString& relative = {}) const { return QUrl::fromLocalFile(relative.isEmpty() ? dir.path() : path(relative)); }
};

// What the sidebar told its editor.
struct RecordingDelegate : SidebarDelegate {
    QList<QUrl> files;
    QStringList ranges;  // "location,length line url"
    void sidebarDidSelectFile(const QUrl& url) override { files.append(url); }
    void sidebarDidSelectRange(Platform::TextRange range, std::optional<qint64> line, std::optional<QUrl> url) override
    {
        ranges.append(QStringLiteral("%1,%2 %3 %4")
                          .arg(range.location)
                          .arg(range.length)
                          .arg(line ? QString::number(*line) : QStringLiteral("-"))
                          .arg(url ? url->fileName() : QStringLiteral("-")));
    }
};

// Answers every alert in place of the user: records its message, types `typed`
// into a text-field accessory and presses `button` (0-based).
struct AlertAnswers {
    QStringList messages;
    QString typed;
    int button = 0;
    AlertAnswers()
    {
        Platform::Alert::answerHookForTesting = [this](const Platform::Alert& alert) {
            messages.append(alert.messageText);
            if (auto* field = qobject_cast<QLineEdit*>(alert.accessoryView.data()))
                field->setText(typed);
            return Platform::Alert::firstButtonReturn + button;
        };
    }
    ~AlertAnswers() { Platform::Alert::answerHookForTesting = {}; }
};

// The names of the sidebar's file rows, indented two spaces per level.
inline QStringList rowNames(const SidebarViewController& sidebar)
{
    QStringList names;
    for (const SidebarViewController::Row& row : sidebar.rows)
        names.append(QString(row.depth * 2, QLatin1Char(' ')) + row.item->name);
    return names;
}

inline qsizetype rowIndex(const SidebarViewController& sidebar, const QString& name)
{
    for (size_t i = 0; i < sidebar.rows.size(); ++i) {
        if (sidebar.rows[i].item->name == name)
            return qsizetype(i);
    }
    return -1;
}
