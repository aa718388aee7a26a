#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class DoubleSlider;
class FramedContentView;
class PreferencesHost;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QWidget;
class Stepper;

// The single preferences window. Every control takes effect at once: its handler
// stores the setting in the standard user defaults and then tells whoever depends
// on it ("EditorPreferencesDidChange" for editor settings, the theme manager for
// themes, the shell for the language and the undo limit). There is no apply step;
// the one button closes the window. Values are read from the settings when the
// window is built and again after a language change, not on every showing.
// Main thread only.
class PreferencesWindowController : public QObject {
    Q_OBJECT
public:
    // The one controller, once the shell's preferences command made it.
    static inline QPointer<PreferencesWindowController> sharedInstance;

    // Undo limits offered, in pop-up order; 0 is unlimited.
    static const QList<int>& undoLimitValues();
    static QStringList undoLimitTitles();

    // Builds the window (440 by 600, fixed size, centred) and shows the stored
    // values; `host` outlives the controller.
    explicit PreferencesWindowController(PreferencesHost& host, QObject* parent = nullptr);
    ~PreferencesWindowController() override;

    QWidget* window() const;
    // Shows the window, key and in front.
    void showWindow();

    // Refills the theme pop-up and selects the current choice.
    void reloadThemes();

    // Control handlers, one per control.
    void languageChanged();
    void editorThemeChanged();
    void fontFamilyChanged();
    void fontSizeChanged();
    void tabWidthChanged();
    void autoSaveChanged();
    void wrapChanged();
    void lineNumbersChanged();
    void invisiblesChanged();
    void minimapChanged();
    void openTabsChanged();
    void undoLimitChanged();
    void closeWindow();

    // The controls, made once and kept across rebuilds.
    QComboBox* const editorThemePopup;
    DoubleSlider* const fontSlider;
    QLabel* const fontSizeLabel;
    QComboBox* const fontFamilyPopup;
    Stepper* const tabStepper;
    QLabel* const tabLabel;
    Stepper* const autoSaveStepper;
    QLabel* const autoSaveLabel;
    QCheckBox* const wrapCheckbox;
    QCheckBox* const lineNumbersCheckbox;
    QCheckBox* const invisiblesCheckbox;
    QCheckBox* const minimapCheckbox;
    QCheckBox* const openTabsCheckbox;
    QComboBox* const undoLimitPopup;
    QComboBox* const languagePopup;

private:
    void buildUI();
    void loadValues();
    void rebuildUI();
    void setCheckboxTitles();
    void storeCheckbox(QCheckBox* checkbox, const QString& key);
    void selectCurrentTheme();
    void connectControls();

    PreferencesHost& m_host;
    std::unique_ptr<QDialog> m_window;
    FramedContentView* m_contentView = nullptr;
};
