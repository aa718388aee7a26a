#include "StatusLine.h"

#include <Korvex/Appearance/AppLanguage.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Appearance/TemplateFormat.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/Text/Storage/TextStorage.h>

#include <QLocale>

#include <algorithm>
#include <optional>

namespace StatusLine {

CaretPosition caretPosition(const Platform::TextStorage& storage, qsizetype offset)
{
    const qsizetype caret = std::clamp<qsizetype>(offset, 0, storage.length());
    const qsizetype line = storage.lineForOffset(caret);
    return {line + 1, caret - storage.lineStart(line) + 1};
}

namespace {

// The segments in the interface language, with the locale their numbers are
// written in. The line is rebuilt at every keystroke and caret move, so they
// are looked up when the language setting changes, not each time.
struct Vocabulary {
    QLocale locale;
    QString lineColumn, selected, carets, folded, split, serverStopped, noInlayHints, noCodeLens, diagnostics, unsaved,
        downloading, failed;
};

Vocabulary currentVocabulary()
{
    // The segments are translated with their separator, as the tables hold them.
    const AppLanguage language = Localization::resolvedLanguage();
    const auto tr = [language](const char16_t* text) { return Localization::string(QString::fromUtf16(text), language); };
    return {QLocale(AppLanguages::localeIdentifier(language)),
            tr(u"行 %d，欄 %d"),
            tr(u"   ·   已選 %d 字元"),
            tr(u"   ·   %d 個游標"),
            tr(u"   ·   已折疊"),
            tr(u"   ·   分割"),
            tr(u"   ·   語言伺服器已停止"),
            tr(u"   ·   伺服器不提供 Inlay Hints"),
            tr(u"   ·   伺服器不提供 Code Lens"),
            tr(u"   ·   %d 診斷"),
            tr(u"   ·   ● 未儲存"),
            tr(u"語法下載中…"),
            tr(u"語法下載失敗")};
}

const Vocabulary& vocabulary()
{
    static std::optional<Vocabulary> cached;
    static bool watching = false;
    if (!watching) {
        watching = true;
        QObject::connect(&Platform::UserDefaults::standard(), &Platform::UserDefaults::changed, [](const QString& key) {
            if (key == QLatin1String("AppLanguage"))
                cached.reset();
        });
    }
    if (!cached)
        cached = currentVocabulary();
    return *cached;
}

} // namespace

QString leftText(const Inputs& inputs)
{
    const Vocabulary& words = vocabulary();
    const auto formatted = [&words](const QString& format, const QVariantList& values) {
        return formatTemplate(format, values, words.locale);
    };
    QString text = formatted(words.lineColumn, {inputs.caret.line, inputs.caret.column});
    if (inputs.selectionLength > 0)
        text += formatted(words.selected, {inputs.selectionLength});
    if (inputs.extraCarets > 0)
        text += formatted(words.carets, {inputs.extraCarets + 1});
    if (inputs.foldsActive)
        text += words.folded;
    if (inputs.isSplit)
        text += words.split;
    if (inputs.languageClientAttached)
        text += separator + (inputs.languageTokensEmpty ? QStringLiteral("LSP\u2026") : QStringLiteral("LSP"));
    else if (inputs.languageServerStopped)
        text += words.serverStopped;
    if (inputs.inlayHintsUnavailable)
        text += words.noInlayHints;
    if (inputs.codeLensUnavailable)
        text += words.noCodeLens;
    if (inputs.diagnostics > 0)
        text += formatted(words.diagnostics, {inputs.diagnostics});
    if (inputs.isModified)
        text += words.unsaved;
    if (inputs.hasLanguage && inputs.grammar == GrammarState::downloading)
        text += separator + words.downloading;
    if (inputs.hasLanguage && inputs.grammar == GrammarState::failed)
        text += separator + words.failed;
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
