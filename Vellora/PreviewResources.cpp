#include "PreviewResources.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>

namespace Vellora {

namespace {

std::optional<QByteArray> readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString markdownFolder(const QString& root)
{
    return root.endsWith(u'/') ? root + QStringLiteral("Markdown/") : root + QStringLiteral("/Markdown/");
}

} // namespace

std::optional<QString> PreviewResources::resourceString(const QString& name, const QString& extension,
                                                        const QString& root)
{
    const auto bytes = readBytes(markdownFolder(root) + name + u'.' + extension);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> PreviewResources::katexCSS(const QString& root)
{
    auto css = resourceString(QStringLiteral("katex.min"), QStringLiteral("css"), root);
    if (!css)
        return std::nullopt;
    static const QRegularExpression fontURL(QStringLiteral("url\\(fonts/([^)]+)\\)"));
    QList<QRegularExpressionMatch> matches;
    for (auto it = fontURL.globalMatch(*css); it.hasNext();)
        matches.append(it.next());
    // Last to first, so a replacement never moves a match still to come.
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        const auto font = readBytes(markdownFolder(root) + QStringLiteral("fonts/") + match->captured(1));
        if (!font)
            continue;
        css->replace(match->capturedStart(), match->capturedLength(),
                     QStringLiteral("url(data:font/woff2;base64,") + QString::fromLatin1(font->toBase64())
                         + u')');
    }
    return css;
}

QString PreviewResources::javaScriptString(const QString& text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    if (json.size() < 2)
        return QStringLiteral("\"\"");
    // U+2028 and U+2029 are valid in JSON but ended string literals in older engines.
    return QString::fromUtf8(json.sliced(1, json.size() - 2))
        .replace(QChar(0x2028), QStringLiteral("\\u2028"))
        .replace(QChar(0x2029), QStringLiteral("\\u2029"));
}

QString PreviewResources::renderScriptText(const QString& styleSheet)
{
    return QStringLiteral(R"JS((function () {
  var style = document.createElement('style');
  style.textContent = %1;
  (document.head || document.documentElement).appendChild(style);
  function finished() {
    if (window.__korvexPreview) window.__korvexPreview.rendered();
  }
  // The elements of the given subtrees (the subtree roots included) that match.
  function within(roots, selector) {
    var found = [];
    roots.forEach(function (root) {
      if (root.nodeType !== 1) return;
      if (root.matches(selector)) found.push(root);
      Array.prototype.push.apply(found, root.querySelectorAll(selector));
    });
    return found;
  }
  // Typesets the math and draws the diagrams inside `roots` only; `done` runs
  // once both are finished. An in-place update passes just the new blocks.
  function typeset(roots, done) {
    if (window.katex) {
      within(roots, '.math-inline,.math-display').forEach(function (element) {
        try {
          var tex = element.getAttribute('data-tex') || element.textContent || '';
          katex.render(tex, element, { throwOnError: false, displayMode: element.classList.contains('math-display') });
        } catch (e) {}
      });
    }
    if (window.mermaid) {
      try {
        var diagrams = within(roots, '.mermaid');
        if (diagrams.length) {
          var dark = window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches;
          mermaid.initialize({ startOnLoad: false, securityLevel: 'strict', theme: dark ? 'dark' : 'default' });
          var drawn = mermaid.run({ nodes: diagrams });
          if (drawn && drawn.then) { drawn.then(done, done); return; }
        }
      } catch (e) {}
    }
    done();
  }
  window.__korvexTypeset = typeset;
  function render() {
    // The blocks as the page delivered them, before typesetting changes them:
    // what a later in-place update compares its blocks with.
    if (window.__korvexBlockKeysOf && document.body) window.__korvexBlockKeys = window.__korvexBlockKeysOf(document.body);
    typeset(document.body ? [document.body] : [], finished);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', render);
  else render();
})();
)JS")
        .arg(javaScriptString(styleSheet));
}

PreviewResources PreviewResources::load(const QString& root)
{
    PreviewResources resources;
    resources.katexScript = resourceString(QStringLiteral("katex.min"), QStringLiteral("js"), root);
    resources.mermaidScript = resourceString(QStringLiteral("mermaid.min"), QStringLiteral("js"), root);
    if (const auto css = katexCSS(root))
        resources.renderScript = renderScriptText(*css);
    return resources;
}

} // namespace Vellora
