/*
 * Writes UUIDs as text and as tab file names and reads both back; the file-name functions rest on
 * the text ones, so both accept the same UUID spellings.
 */
#include "UUIDText.h"

QString uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hex)
            return std::nullopt;
    }
    const QUuid uuid = QUuid::fromString(text);
    // A null UUID is also what fromString() returns on failure, so it is accepted only when the
    // text spells out all the zeros.
    if (uuid.isNull() && text != u"00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return uuid;
}

QString tabFileName(const QUuid& tabID)
{
    return uuidText(tabID) + QStringLiteral(".txt");
}

std::optional<QUuid> tabIDFromFileName(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || fileName.sliced(dot + 1) != u"txt")
        return std::nullopt;
    return uuidFromText(fileName.first(dot));
}
