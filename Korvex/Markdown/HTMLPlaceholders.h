#pragma once

#include <QString>

#include <functional>
#include <optional>

// Placeholder tokens (prefix + decimal number + suffix) in formatted HTML, told
// apart by where they stand. The stages that take text out before parsing put
// elements back only where text stands; a token the parser carried into a tag
// (a link's address or title, an image's alt text, a raw-HTML attribute) has
// to become the text it replaced, or the attribute would change.
//
// The HTML must be what the formatter and the sanitizer write: "<" in text and
// ">" or a double quote in attribute values are always escaped.
struct HTMLPlaceholderSite {
    bool inTag = false;
    // The lower-case name of the double-quoted attribute value the token stands
    // in; empty in text and elsewhere in a tag.
    QString attribute;
};

// Every placeholder replaced by what `replacement` gives for its number and
// site; placeholders it refuses stay. One scan of the HTML.
QString replaceHTMLPlaceholders(
    const QString& html, const QString& prefix, const QString& suffix,
    const std::function<std::optional<QString>(qsizetype number, const HTMLPlaceholderSite& site)>& replacement);

// Source text written into an attribute value as the formatter writes that
// attribute: addresses (href, src) percent-encoded outside the characters it
// keeps, everything else HTML-escaped.
QString escapeForAttribute(const QString& text, const QString& attribute);
