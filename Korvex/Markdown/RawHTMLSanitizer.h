#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// Raw HTML written in a Markdown document, reduced to what the page can show
// safely. The fragment is tokenized the way a browser reads it and written out
// again from an allowlist, in time that grows with the fragment's length
// whatever it holds: known formatting and structure tags keep only their
// harmless attributes, link and image addresses lose the schemes that run
// or read something (checked after entity decoding, so "jav&#x61;script:" is
// caught), elements
// that run or embed content (script, style, iframe, object, svg, …) are
// dropped with their content up to their first end tag (only the tag when
// none follows), every other tag is dropped and its text kept. Comments,
// declarations and unfinished tags disappear.
//
// Every element written out carries the attribute data-raw, which tells the
// editable page that the block came from raw HTML it cannot write back.
class RawHTMLSanitizer {
public:
    static QString sanitize(const QString& fragment);

    // The same, the text between tags that is kept written by `writeText`
    // (its offset in the fragment and its text) instead of appendEscapedText:
    // the editable page wraps it in runs that say where it stands.
    using TextWriter = std::function<void(QString& out, qsizetype at, QStringView text)>;
    static QString sanitize(const QString& fragment, const TextWriter& writeText);
    // Text as the sanitizer writes it: "<" and ">" escaped, "&" escaped
    // unless it opens a character reference.
    static void appendEscapedText(QString& out, QStringView text);

    // Whether an address may stand in a link (image = false) or an image source.
    // Every address is, whatever its scheme (irc:, tel:, an application's own),
    // except those that run a script (javascript:, vbscript:), read a local
    // file (file:) or carry a page of their own (data:, but for data:image/ in
    // an image source). The page never navigates to an address it keeps: a
    // click is handed to the application, which opens only the schemes it
    // knows. The address is taken as decoded text.
    static bool isSafeURL(const QString& address, bool image);

    // Character references decoded as a browser decodes them in an attribute
    // value: numeric ones with or without ";" (C1 controls read as
    // windows-1252), every HTML5 name followed by ";", and the legacy names
    // without ";" unless "=", a letter or a digit follows. Anything else stays
    // as written. The sanitizer writes values back escaped once, so
    // "caf&eacute;" stays "café" and "&amp;x" stays "&x".
    static QString decodeEntities(const QString& text);

    RawHTMLSanitizer() = delete;
};
