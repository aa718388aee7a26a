/*
 * Creates a uniquely named temporary folder and deletes it with its contents on destruction.
 */
#include "ScratchFolder.h"

#include <Platform/Foundation/Bundle.h>

#include <QDir>
#include <QUuid>

ScratchFolder::ScratchFolder(const QString& topic)
    : m_path(QDir(Platform::StandardLocations::temporaryDirectory())
                 .filePath(QStringLiteral("korvex-%1-%2").arg(topic, QUuid::createUuid().toString(QUuid::WithoutBraces))))
{
    m_valid = QDir().mkpath(m_path);
}

ScratchFolder::~ScratchFolder()
{
    // If creation failed, nothing is deleted.
    if (m_valid)
        QDir(m_path).removeRecursively();
}

QString ScratchFolder::filePath(const QString& name) const
{
    // Only builds the path; no file is created.
    return QDir(m_path).filePath(name);
}
