#pragma once

#include "AppLanguage.h"
#include "TranslationTables.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

class QMenu;
class QMenuBar;
class QWidget;

// The translation path of every user-visible text. Code writes the Traditional
// Chinese source text at its point of use and shows Localization::string(source).
// The language is read from the "AppLanguage" setting at every call, so a change
// takes effect at the next call; texts already on screen change when their owner
// translates them again (localize(menu) / localize(view)).
//
// string(), staticText(), format(), language(), resolvedLanguage() and
// localizedDate() may be called from any thread; the widget walkers on the main
// thread only.
class Localization {
public:
    // The stored choice; system when absent or not one of the seven raw values.
    static AppLanguage language();
    // The language in force, never system: the choice, or the first preferred
    // language of the system ("zh-Hans", "zh-CN", "zh-SG" → Simplified Chinese; other
    // "zh" → Traditional; "ja", "ko", "es"; anything else → English).
    static AppLanguage resolvedLanguage();
    // The shipped table of a language (system: the resolved one); none when the
    // language has no table. string() never asks for the source language's table.
    static std::shared_ptr<const TranslationTables::Table> languageBundle(AppLanguage language);

    // The source text in the resolved language: the language's table, else (Simplified
    // Chinese) the character conversion, else (English, Japanese, Korean, Spanish) the
    // English table, else the source itself.
    static QString string(const QString& source);
    // The same in a given language (system: the resolved one).
    static QString string(const QString& source, AppLanguage language);
    // A text that may be a source text or a translation shown earlier: back to its
    // source through the reverse table, then string().
    static QString staticText(const QString& text);
    // string(templateSource) filled with values in the resolved language's locale
    // (see TemplateFormat.h for the specifiers).
    static QString format(const QString& templateSource, const QVariantList& values);
    // Medium date and medium time in the resolved language.
    static QString localizedDate(const QDateTime& date);
    // The Simplified Chinese conversion used when no table has the text.
    static QString simplified(const QString& text);

    // Widget walkers (defined in KorvexAppearanceWidgets; link it to call them). They
    // do nothing while Traditional Chinese is in force.
    // Every title of a menu tree, separators skipped; set even when unchanged.
    static void localize(QMenu* menu);
    static void localize(QMenuBar* menuBar);
    // A widget tree: tool tips, label texts, placeholders, button titles, items of
    // non-editable combo boxes, tab texts and horizontal header texts; the content of
    // editable fields is never touched, and a text is set only when it changes.
    static void localize(QWidget* view);
    // Editable text views of a tree (the program's own and Qt's plain and rich text
    // editors) lay out left to right.
    static void enforceEditorLTR(QWidget* view);

    // Replaces the system's preferred-language list (none: the real one again).
    static void setPreferredLanguagesForTesting(std::optional<QStringList> languages);

private:
    static QStringList preferredLanguages();
};
