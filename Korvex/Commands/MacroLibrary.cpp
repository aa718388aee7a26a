#include "MacroLibrary.h"

#include <Korvex/Documents/RegularFile.h>

#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Bundle.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>

namespace {

const QString errorDomain = QStringLiteral("Korvex.Macros");

} // namespace

MacroLibrary::MacroLibrary(QString directory, Platform::UserDefaults& defaults)
    : m_directory(std::move(directory))
    , m_defaults(defaults)
{
}

MacroLibrary::MacroLibrary(Platform::UserDefaults& defaults)
    : m_defaults(defaults)
{
}

MacroLibrary& MacroLibrary::shared()
{
    static MacroLibrary library(Platform::UserDefaults::standard());
    return library;
}

QString MacroLibrary::directory() const
{
    return m_directory.value_or(Platform::StandardLocations::applicationSupportDirectory() + QStringLiteral("/Macros"));
}

std::vector<MacroStep> MacroLibrary::loadLastMacro() const
{
    const std::optional<QByteArray> data = m_defaults.data(lastMacroKey);
    if (!data)
        return {};
    auto steps = MacroJSON::decode(*data);
    if (!steps) {
        qWarning("The stored last macro is unreadable (%s)", qPrintable(steps.error()));
        return {};
    }
    return std::move(*steps);
}

void MacroLibrary::saveLastMacro(const std::vector<MacroStep>& steps) const
{
    m_defaults.setData(lastMacroKey, MacroJSON::encode(steps));
}

QString MacroLibrary::fileName(const QString& name)
{
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('-'));
    safe.replace(QChar(u'\0'), QLatin1Char('-'));
    return safe + QStringLiteral(".json");
}

Platform::Result<QUrl> MacroLibrary::save(const QString& name, const std::vector<MacroStep>& steps) const
{
    const QString directory = this->directory();
    const QDir folder(directory);
    const QString path = folder.filePath(fileName(name));
    if (name.isEmpty() || QFileInfo(path).absolutePath() != folder.absolutePath())
        return std::unexpected(Platform::Error::make(errorDomain, 1, QStringLiteral("The macro name \"%1\" cannot be used as a file name.").arg(name)));
    if (!QDir().mkpath(directory))
        return std::unexpected(Platform::Error::make(errorDomain, 2, QStringLiteral("The folder %1 could not be created.").arg(directory)));
    if (auto written = Platform::writeFileAtomically(path, MacroJSON::encode(steps)); !written)
        return std::unexpected(written.error());
    return QUrl::fromLocalFile(path);
}

QList<QUrl> MacroLibrary::savedMacros() const
{
    const QFileInfoList entries = QDir(directory()).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    QList<QFileInfo> macros;
    for (const QFileInfo& entry : entries) {
        // Only regular files (a link counts by its target): a FIFO, a device or a
        // folder of that name is no macro.
        if (!entry.fileName().startsWith(QLatin1Char('.')) && entry.suffix().toLower() == QStringLiteral("json")
            && entry.isFile())
            macros.append(entry);
    }
    // The C locale has no collation rules (and no numeric mode): English stands in.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(macros.begin(), macros.end(), [&collator](const QFileInfo& left, const QFileInfo& right) {
        return collator.compare(left.fileName(), right.fileName()) < 0;
    });
    QList<QUrl> urls;
    for (const QFileInfo& macro : macros)
        urls.append(QUrl::fromLocalFile(macro.absoluteFilePath()));
    return urls;
}

MacroLibrary::Loaded MacroLibrary::load(const QUrl& url) const
{
    const QString path = url.toLocalFile();
    if (!url.isLocalFile())
        return {};
    // Never blocks: anything but a regular file is refused before it is read.
    const auto bytes = RegularFile::read(path, maximumFileSize + 1);
    if (!bytes)
        return {};
    std::expected<std::vector<MacroStep>, QString> steps = std::unexpected(QStringLiteral("larger than the limit"));
    if (bytes->size() <= maximumFileSize)
        steps = MacroJSON::decode(*bytes);
    if (steps)
        return {std::move(*steps), std::nullopt};

    qWarning("The macro file %s is unreadable (%s)", qPrintable(path), qPrintable(steps.error()));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    for (int counter = 2; QFileInfo::exists(aside); ++counter)
        aside = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(counter);
    if (!QFile::rename(path, aside))
        return {};
    return {{}, aside};
}
