#pragma once

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/ThemeChoice.h>

#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>

class ColorWell;
class FramedContentView;
class PreferencesHost;
class QCheckBox;
class QDialog;
class QLineEdit;
class QWidget;

// The single theme editor window: the theme in force as a grid of colour wells
// (three columns of twelve rows in colour-key order), its name and darkness. A
// changed well takes effect only through a button: preview (chooses the edited
// theme), save and apply (also keeps it as a custom theme), export (chooses it and
// exports it). Every opening reloads the theme in force, so edits neither
// previewed nor saved are dropped. Closing hides the window and, when a preview
// was neither saved nor exported since, puts back the theme chosen before it.
// Main thread only.
class ThemeEditorWindowController : public QObject {
    Q_OBJECT
public:
    // Made on first use with `host`, whose window owner takes it along; until
    // then every call answers that first one, whatever host it names.
    static ThemeEditorWindowController& shared(PreferencesHost& host);

    ~ThemeEditorWindowController() override;

    QWidget* window() const;
    // Reloads the theme in force and shows the window, key and in front.
    void open();

    // The colour keys in grid order (column by column).
    const QStringList tokenOrder;
    QMap<QString, ColorWell*> wells;
    QLineEdit* const nameField;
    QCheckBox* const darkCheckbox;

    // Button and well actions.
    void colorChanged();
    void previewTheme();
    void saveAndApply();
    void exportTheme();
    void closeWindow();

    // The edited theme: every well as "#RRGGBB", the trimmed name ("Custom Theme"
    // when empty) and the dark box.
    EditorTheme currentTheme() const;
    // Shows the theme in force; a missing or unreadable colour shows as black.
    void loadCurrentTheme();

private:
    explicit ThemeEditorWindowController(PreferencesHost& host);
    void buildUI();

    // Closing without keeping a preview: the choice from before it comes back.
    void dropPreview();

    PreferencesHost& m_host;
    std::unique_ptr<QDialog> m_window;
    std::optional<ThemeChoice> m_beforePreview;
    FramedContentView* m_contentView = nullptr;
};
