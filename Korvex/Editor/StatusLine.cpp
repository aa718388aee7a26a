#include "StatusLine.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/Text/Storage/TextStorage.h>

#include <algorithm>

namespace StatusLine {

CaretPosition caretPosition(const Platform::TextStorage& storage, qsizetype offset)
{
    const qsizetype caret = std::clamp<qsizetype>(offset, 0, storage.length());
    const qsizetype line = storage.lineForOffset(caret);
    return {line + 1, caret - storage.lineStart(line) + 1};
}

QString leftText(const Inputs& inputs)
{
    // The segments are translated with their separator, as the tables hold them.
    const auto tr = [](const char16_t* text) { return Localization::string(QString::fromUtf16(text)); };
    const auto formatted = [](const char16_t* text, const QVariantList& values) {
        return Localization::format(QString::fromUtf16(text), values);
    };
    QString text = formatted(u"行 %d，欄 %d", {inputs.caret.line, inputs.caret.column});
    if (inputs.selectionLength > 0)
        text += formatted(u"   ·   已選 %d 字元", {inputs.selectionLength});
    if (inputs.extraCarets > 0)
        text += formatted(u"   ·   %d 個游標", {inputs.extraCarets + 1});
    if (inputs.foldsActive)
        text += tr(u"   ·   已折疊");
    if (inputs.isSplit)
        text += tr(u"   ·   分割");
    if (inputs.languageClientAttached)
        text += separator + (inputs.languageTokensEmpty ? QStringLiteral("LSP\u2026") : QStringLiteral("LSP"));
    else if (inputs.languageServerStopped)
        text += tr(u"   ·   語言伺服器已停止");
    if (inputs.inlayHintsUnavailable)
        text += tr(u"   ·   伺服器不提供 Inlay Hints");
    if (inputs.codeLensUnavailable)
        text += tr(u"   ·   伺服器不提供 Code Lens");
    if (inputs.diagnostics > 0)
        text += formatted(u"   ·   %d 診斷", {inputs.diagnostics});
    if (inputs.isModified)
        text += tr(u"   ·   ● 未儲存");
    if (inputs.hasLanguage && inputs.grammar == GrammarState::downloading)
        text += separator + tr(u"語法下載中…");
    if (inputs.hasLanguage && inputs.grammar == GrammarState::failed)
        text += separator + tr(u"語法下載失敗");
    return text;
}

QString rightText(const QString& encodingName, LineEnding lineEnding, const QString& languageName)
{
    QString ending;
    switch (lineEnding) {
    case LineEnding::lf: ending = QStringLiteral("LF"); break;
    case LineEnding::crlf: ending = QStringLiteral("CRLF"); break;
    case LineEnding::cr: ending = QStringLiteral("CR"); break;
    }
    return encodingName + separator + ending + separator + languageName;
}

qreal tabStop(qreal barWidth, qreal rightTextWidth)
{
    return std::max<qreal>(barWidth - 20 - rightTextWidth, 80);
}

} // namespace StatusLine
