#include "CommandPaletteModel.h"

#include <algorithm>

namespace {

// Spaces and tabs only: a line break in the field is part of the query.
QString trimmedQuery(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar character) { return character == QLatin1Char(' ') || character == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

void CommandPaletteModel::setEntries(std::vector<Entry> entries)
{
    m_entries = std::move(entries);
    m_query.clear();
    m_selectedIndex = 0;
    filter();
}

void CommandPaletteModel::appendEntries(std::vector<Entry> entries)
{
    const std::optional<int> highlighted = m_selectedIndex < filteredCount()
        ? std::optional<int>(m_filtered[size_t(m_selectedIndex)])
        : std::nullopt;
    std::move(entries.begin(), entries.end(), std::back_inserter(m_entries));
    filter();
    // A new row may rank above the highlighted one: the highlight stays on its row.
    if (highlighted) {
        const auto found = std::find(m_filtered.begin(), m_filtered.end(), *highlighted);
        if (found != m_filtered.end())
            m_selectedIndex = int(found - m_filtered.begin());
    }
}

void CommandPaletteModel::setQuery(const QString& query)
{
    m_query = query;
    m_selectedIndex = 0;
    filter();
}

void CommandPaletteModel::filter()
{
    const QString query = trimmedQuery(m_query);
    m_filtered.clear();
    // Rows whose title is the query come first, then those whose title starts
    // with it, then the others that hold it; each group in row order. So a
    // title typed in full runs that command, not a longer one containing it.
    std::vector<int> exact;
    std::vector<int> prefixed;
    for (size_t index = 0; index < m_entries.size(); ++index) {
        const Entry& entry = m_entries[index];
        if (query.isEmpty()) {
            m_filtered.push_back(int(index));
        } else if (entry.title.compare(query, Qt::CaseInsensitive) == 0) {
            exact.push_back(int(index));
        } else if (entry.title.startsWith(query, Qt::CaseInsensitive)) {
            prefixed.push_back(int(index));
        } else if (entry.title.contains(query, Qt::CaseInsensitive) || entry.detail.contains(query, Qt::CaseInsensitive)) {
            m_filtered.push_back(int(index));
        }
    }
    m_filtered.insert(m_filtered.begin(), prefixed.begin(), prefixed.end());
    m_filtered.insert(m_filtered.begin(), exact.begin(), exact.end());
    m_selectedIndex = std::min(m_selectedIndex, std::max(filteredCount() - 1, 0));
}

void CommandPaletteModel::select(int index)
{
    m_selectedIndex = std::clamp(index, 0, std::max(filteredCount() - 1, 0));
}

void CommandPaletteModel::moveUp()
{
    m_selectedIndex = std::max(m_selectedIndex - 1, 0);
}

void CommandPaletteModel::moveDown()
{
    m_selectedIndex = std::min(m_selectedIndex + 1, std::max(filteredCount() - 1, 0));
}

std::function<void()> CommandPaletteModel::selectedAction() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= filteredCount())
        return {};
    return filtered(m_selectedIndex).action;
}

int CommandPaletteModel::windowStart() const
{
    return std::max(0, std::min(std::max(filteredCount() - maxRows, 0), m_selectedIndex - 9));
}

int CommandPaletteModel::windowEnd() const
{
    return std::min(filteredCount(), windowStart() + maxRows);
}

QString CommandPaletteModel::rowText(const Entry& entry)
{
    QString text = QStringLiteral("  ") + entry.title;
    if (!entry.detail.isEmpty())
        text += QStringLiteral("    ") + entry.detail;
    return text + QLatin1Char('\n');
}

QUrl CommandPaletteModel::link(int index)
{
    return QUrl(QStringLiteral("korvex://command/") + QString::number(index));
}

std::optional<int> CommandPaletteModel::rowForLink(const QUrl& link) const
{
    if (!link.isValid() || link.host() != QStringLiteral("command"))
        return std::nullopt;
    QString path = link.path();
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    bool isNumber = false;
    const int index = path.toInt(&isNumber, 10);
    if (!isNumber || index < 0 || index >= filteredCount())
        return std::nullopt;
    return index;
}
