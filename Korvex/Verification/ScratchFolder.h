#pragma once

#include <QString>

// A folder of its own for one test's files: "korvex-<topic>-<UUID>" in the
// temporary folder, created at once and removed with everything in it when the
// object goes away, on every return path.
class ScratchFolder {
public:
    explicit ScratchFolder(const QString& topic);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // False when the folder could not be created.
    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const;

private:
    QString m_path;
    bool m_valid = false;
};
