#include "TextStorage.h"

namespace Platform {

TextStorage::TextStorage(QObject* parent)
    : QObject(parent)
{
}

TextStorage::TextStorage(QString text, QObject* parent)
    : QObject(parent)
{
    setText(std::move(text));
}

QString TextStorage::normalizedLineEnds(QString text)
{
    if (!text.contains(u'\r'))
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QStringView TextStorage::view(TextRange range) const
{
    const TextRange r = range.clampedTo(length());
    return QStringView(m_text).mid(r.location, r.length);
}

QString TextStorage::substring(TextRange range) const
{
    return view(range).toString();
}

qsizetype TextStorage::lineContentEnd(qsizetype line) const
{
    if (line + 1 < lineCount())
        return lineStart(line + 1) - 1;
    return length();
}

qsizetype TextStorage::lineEnd(qsizetype line) const
{
    if (line + 1 < lineCount())
        return lineStart(line + 1);
    return length();
}

TextRange TextStorage::lineRangeForRange(TextRange range) const
{
    const TextRange r = range.clampedTo(length());
    const qsizetype first = lineForOffset(r.location);
    // A range ending right after an LF does not reach into the next line.
    qsizetype last = lineForOffset(r.end());
    if (r.length > 0 && last > first && lineStart(last) == r.end())
        --last;
    return TextRange::fromBounds(lineStart(first), lineEnd(last));
}

Result<TextChange> TextStorage::replace(TextRange range, const QString& replacement)
{
    if (!range.isValid() || range.end() > length())
        return failure(QStringLiteral("TextStorage"), 1,
                       QStringLiteral("range %1+%2 outside a text of %3 units")
                           .arg(range.location).arg(range.length).arg(length()));
    const QString inserted = normalizedLineEnds(replacement);
    TextChange change;
    change.location = range.location;
    change.removedLength = range.length;
    change.insertedLength = inserted.size();
    if (range.isEmpty() && inserted.isEmpty())
        return change;

    const LineIndex::Update lines = m_lines.replace(range.location, range.length, inserted);
    change.firstLine = lines.firstLine;
    change.removedLineBreaks = lines.removedLineBreaks;
    change.insertedLineBreaks = lines.insertedLineBreaks;

    // remove + insert move only the tail, in place, and grow geometrically.
    if (range.length == inserted.size()) {
        std::copy(inserted.cbegin(), inserted.cend(), m_text.begin() + range.location);
    } else {
        if (range.length > 0)
            m_text.remove(range.location, range.length);
        if (!inserted.isEmpty())
            m_text.insert(range.location, inserted);
    }
    ++m_revision;
    announce(change);
    return change;
}

void TextStorage::setText(QString text)
{
    TextChange change;
    change.location = 0;
    change.removedLength = length();
    change.removedLineBreaks = lineCount() - 1;
    m_text = normalizedLineEnds(std::move(text));
    // Room to type: growing an unshared buffer later is a cheap realloc, but a
    // buffer shared with the caller would be copied by the first keystroke, so
    // that copy happens here instead.
    m_text.reserve(m_text.size() + 4096);
    m_lines.reset(m_text);
    change.insertedLength = length();
    change.insertedLineBreaks = lineCount() - 1;
    ++m_revision;
    announce(change);
}

int TextStorage::addLayoutObserver(LayoutObserver observer)
{
    const int id = m_nextObserverId++;
    m_observers.emplace_back(id, std::move(observer));
    return id;
}

void TextStorage::removeLayoutObserver(int id)
{
    std::erase_if(m_observers, [id](const auto& entry) { return entry.first == id; });
}

void TextStorage::announce(const TextChange& change)
{
    // A copy: an observer may remove itself (or another) while being told.
    const auto observers = m_observers;
    for (const auto& [id, observer] : observers)
        observer(change);
    Q_EMIT textChanged(change);
}

} // namespace Platform
