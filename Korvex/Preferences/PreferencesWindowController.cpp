#include "PreferencesWindowController.h"

#include "DoubleSlider.h"
#include "FontFamilyChoices.h"
#include "FramedContentView.h"
#include "PreferencesHost.h"
#include "Stepper.h"

#include <Korvex/Appearance/AppLanguage.h>
#include <Korvex/Appearance/AppearanceNotifications.h>
#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Platform/Foundation/NotificationCenter.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/DialogPresentation.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int windowWidth = 440;
constexpr int windowHeight = 600;
constexpr double defaultFontSize = 13;
constexpr int defaultTabWidth = 4;

Platform::UserDefaults& settings()
{
    return Platform::UserDefaults::standard();
}

void postEditorPreferencesDidChange()
{
    Platform::NotificationCenter::defaultCenter().post(AppearanceNotifications::editorPreferencesDidChange);
}

// The pop-up names of the languages, in the order of AppLanguages::allCases; the
// first is a source text, the others are each language's own name.
QStringList languageNames()
{
    return {Localization::string(QStringLiteral("跟隨系統")),
            QStringLiteral("English"),
            QStringLiteral("繁體中文"),
            QStringLiteral("简体中文"),
            QStringLiteral("日本語"),
            QStringLiteral("한국어"),
            QStringLiteral("Español")};
}

// The built-in themes followed by the custom ones: item i + 1 of the theme pop-up.
QList<EditorTheme> listedThemes()
{
    QList<EditorTheme> themes = EditorTheme::allThemes();
    themes.append(ThemeManager::shared().customEditorThemes());
    return themes;
}

// On when a stored (or registered) bool says true or no bool is there at all.
bool boolDefaultingOn(const QString& key)
{
    const QJsonValue value = settings().object(key);
    return value.isBool() ? value.toBool() : true;
}

QString autoSaveText(qint64 seconds)
{
    return seconds < 1 ? Localization::string(QStringLiteral("停用")) : QString::number(seconds);
}

QLabel* makeLabel(const QString& source)
{
    auto* label = new QLabel(Localization::string(source));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

const QList<int>& PreferencesWindowController::undoLimitValues()
{
    static const QList<int> values{0, 50, 100, 200, 500, 1000};
    return values;
}

QStringList PreferencesWindowController::undoLimitTitles()
{
    QStringList titles{Localization::string(QStringLiteral("無限"))};
    for (qsizetype i = 1; i < undoLimitValues().size(); ++i)
        titles.append(QString::number(undoLimitValues()[i]));
    return titles;
}

PreferencesWindowController::PreferencesWindowController(PreferencesHost& host, QObject* parent)
    : QObject(parent)
    , editorThemePopup(named(new QComboBox, "editorThemePopup"))
    , fontSlider(named(new DoubleSlider, "fontSlider"))
    , fontSizeLabel(named(new QLabel, "fontSizeLabel"))
    , fontFamilyPopup(named(new QComboBox, "fontFamilyPopup"))
    , tabStepper(named(new Stepper, "tabStepper"))
    , tabLabel(named(new QLabel, "tabLabel"))
    , autoSaveStepper(named(new Stepper, "autoSaveStepper"))
    , autoSaveLabel(named(new QLabel, "autoSaveLabel"))
    , wrapCheckbox(named(new QCheckBox, "wrapCheckbox"))
    , lineNumbersCheckbox(named(new QCheckBox, "lineNumbersCheckbox"))
    , invisiblesCheckbox(named(new QCheckBox, "invisiblesCheckbox"))
    , minimapCheckbox(named(new QCheckBox, "minimapCheckbox"))
    , openTabsCheckbox(named(new QCheckBox, "openTabsCheckbox"))
    , undoLimitPopup(named(new QComboBox, "undoLimitPopup"))
    , languagePopup(named(new QComboBox, "languagePopup"))
    , m_host(host)
    , m_window(std::make_unique<QDialog>())
{
    setCheckboxTitles();

    m_window->setObjectName(QStringLiteral("PreferencesWindow"));
    m_window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_window->setModal(false);
    m_window->setWindowTitle(Localization::string(QStringLiteral("偏好設定")));
    m_window->setFixedSize(windowWidth, windowHeight);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_contentView = new FramedContentView;
    layout->addWidget(m_contentView);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), m_window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    // Built at its final size, so frames are placed against the right height at once.
    m_contentView->resize(windowWidth, windowHeight);

    connectControls();
    buildUI();
    loadValues();
}

PreferencesWindowController::~PreferencesWindowController() = default;

QWidget* PreferencesWindowController::window() const
{
    return m_window.get();
}

void PreferencesWindowController::showWindow()
{
    Platform::keepInFront(m_window.get());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PreferencesWindowController::connectControls()
{
    connect(openTabsCheckbox, &QCheckBox::clicked, this, &PreferencesWindowController::openTabsChanged);
    connect(undoLimitPopup, &QComboBox::activated, this, &PreferencesWindowController::undoLimitChanged);
    connect(languagePopup, &QComboBox::activated, this, &PreferencesWindowController::languageChanged);
    connect(editorThemePopup, &QComboBox::activated, this, &PreferencesWindowController::editorThemeChanged);
    connect(fontFamilyPopup, &QComboBox::activated, this, &PreferencesWindowController::fontFamilyChanged);
    connect(fontSlider, &QSlider::valueChanged, this, &PreferencesWindowController::fontSizeChanged);
    connect(tabStepper, &Stepper::activated, this, &PreferencesWindowController::tabWidthChanged);
    connect(autoSaveStepper, &Stepper::activated, this, &PreferencesWindowController::autoSaveChanged);
    connect(wrapCheckbox, &QCheckBox::clicked, this, &PreferencesWindowController::wrapChanged);
    connect(lineNumbersCheckbox, &QCheckBox::clicked, this, &PreferencesWindowController::lineNumbersChanged);
    connect(invisiblesCheckbox, &QCheckBox::clicked, this, &PreferencesWindowController::invisiblesChanged);
    connect(minimapCheckbox, &QCheckBox::clicked, this, &PreferencesWindowController::minimapChanged);
}

void PreferencesWindowController::setCheckboxTitles()
{
    // Set from their sources at every build, so a switch back to Traditional
    // Chinese (which the translation pass leaves alone) brings them back too.
    wrapCheckbox->setText(Localization::string(QStringLiteral("自動換行")));
    lineNumbersCheckbox->setText(Localization::string(QStringLiteral("顯示行號")));
    invisiblesCheckbox->setText(Localization::string(QStringLiteral("顯示空白與 Tab 字元")));
    minimapCheckbox->setText(Localization::string(QStringLiteral("顯示 Minimap")));
    openTabsCheckbox->setText(Localization::string(QStringLiteral("以分頁開啟檔案")));
}

void PreferencesWindowController::buildUI()
{
    if (!m_window || !m_contentView)
        return;
    FramedContentView& content = *m_contentView;
    setCheckboxTitles();

    content.place(openTabsCheckbox, {20, 535, 380, 20});
    content.place(makeLabel(QStringLiteral("復原次數")), {20, 505, 130, 18});
    undoLimitPopup->clear();
    undoLimitPopup->addItems(undoLimitTitles());
    content.place(undoLimitPopup, {160, 500, 140, 26});

    content.place(makeLabel(QStringLiteral("介面語言")), {20, 455, 130, 18});
    languagePopup->clear();
    languagePopup->addItems(languageNames());
    languagePopup->setCurrentIndex(int(std::ranges::find(AppLanguages::allCases, Localization::language())
                                       - AppLanguages::allCases.begin()));
    content.place(languagePopup, {160, 450, 250, 26});

    content.place(makeLabel(QStringLiteral("主題")), {20, 415, 130, 18});
    reloadThemes();
    content.place(editorThemePopup, {160, 410, 220, 26});
    QLabel* themeNote = makeLabel(QStringLiteral("選擇主題會同時切換整個 App 的淺色／深色外觀。"));
    QFont noteFont = themeNote->font();
    noteFont.setPixelSize(11);
    themeNote->setFont(noteFont);
    themeNote->setForegroundRole(QPalette::PlaceholderText);
    content.place(themeNote, {20, 386, 400, 16});

    content.place(makeLabel(QStringLiteral("字型")), {20, 335, 130, 18});
    content.place(fontFamilyPopup, {160, 330, 220, 26});

    content.place(makeLabel(QStringLiteral("字型大小")), {20, 290, 130, 18});
    {
        // Setting the range may move the value; that is no user's change.
        const QSignalBlocker blocker(fontSlider);
        fontSlider->setDoubleRange(9, 48);
    }
    content.place(fontSlider, {160, 288, 160, 22});
    content.place(fontSizeLabel, {330, 290, 60, 18});

    content.place(makeLabel(QStringLiteral("Tab 寬度")), {20, 250, 130, 18});
    tabStepper->setRange(1, 16);
    content.place(tabStepper, {160, 248, 20, 24});
    content.place(tabLabel, {188, 250, 60, 18});

    content.place(makeLabel(QStringLiteral("自動儲存（秒）")), {20, 210, 130, 18});
    autoSaveStepper->setRange(0, 300);
    autoSaveStepper->setIncrement(5);
    content.place(autoSaveStepper, {160, 208, 20, 24});
    content.place(autoSaveLabel, {188, 210, 80, 18});

    content.place(wrapCheckbox, {20, 170, 220, 20});
    content.place(lineNumbersCheckbox, {20, 140, 360, 20});
    content.place(invisiblesCheckbox, {20, 110, 360, 20});
    content.place(minimapCheckbox, {20, 80, 360, 20});

    auto* closeButton = new QPushButton(Localization::string(QStringLiteral("關閉")));
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setDefault(true);  // Return
    connect(closeButton, &QPushButton::clicked, this, &PreferencesWindowController::closeWindow);
    content.place(closeButton, {320, 16, 80, 28});

    Localization::localize(&content);
}

void PreferencesWindowController::loadValues()
{
    const QStringList names = languageNames();
    {
        const QSignalBlocker blocker(languagePopup);
        languagePopup->clear();
        for (const QString& name : names)
            languagePopup->addItem(Localization::staticText(name));
        languagePopup->setCurrentIndex(int(std::ranges::find(AppLanguages::allCases, Localization::language())
                                           - AppLanguages::allCases.begin()));
    }

    selectCurrentTheme();

    {
        const QString stored = settings().string(QStringLiteral("EditorFontName")).value_or(QString());
        const QList<FontFamilyChoice> choices
            = FontFamilyChoices::make(stored, FontFamilyChoices::installedFixedWidthFamilies());
        const QSignalBlocker blocker(fontFamilyPopup);
        fontFamilyPopup->clear();
        for (const FontFamilyChoice& choice : choices)
            fontFamilyPopup->addItem(choice.title, choice.family);
        fontFamilyPopup->setCurrentIndex(int(FontFamilyChoices::indexOf(choices, stored)));
    }

    {
        const double size = settings().doubleValue(QStringLiteral("EditorFontSize"));
        const QSignalBlocker blocker(fontSlider);
        fontSlider->setDoubleValue(size > 0 ? size : defaultFontSize);
        fontSizeLabel->setText(QString::number(qint64(std::trunc(fontSlider->doubleValue()))) + QStringLiteral(" pt"));
    }

    const qint64 tabWidth = settings().integer(QStringLiteral("EditorTabWidth"));
    tabStepper->setValue(tabWidth >= 1 ? double(tabWidth) : defaultTabWidth);
    tabLabel->setText(QString::number(tabStepper->intValue()));

    const qint64 autoSave = settings().integer(QStringLiteral("AutoSaveInterval"));
    autoSaveStepper->setValue(double(autoSave));
    autoSaveLabel->setText(autoSaveText(autoSave));

    wrapCheckbox->setChecked(boolDefaultingOn(QStringLiteral("WordWrap")));
    lineNumbersCheckbox->setChecked(boolDefaultingOn(QStringLiteral("ShowLineNumbers")));
    openTabsCheckbox->setChecked(boolDefaultingOn(QStringLiteral("OpenFilesInTabs")));
    invisiblesCheckbox->setChecked(settings().boolValue(QStringLiteral("ShowInvisibles")));
    minimapCheckbox->setChecked(settings().boolValue(QStringLiteral("ShowMinimap")));

    // Any limit the pop-up does not offer shows as unlimited; the setting stays.
    const qint64 undoLimit = settings().integer(QStringLiteral("UndoLimit"));
    const qsizetype undoIndex = undoLimitValues().indexOf(int(undoLimit));
    undoLimitPopup->setCurrentIndex(undoIndex > 0 && undoLimit == undoLimitValues()[undoIndex] ? int(undoIndex) : 0);
}

void PreferencesWindowController::rebuildUI()
{
    if (!m_window || !m_contentView)
        return;
    const QList<QWidget*> kept{editorThemePopup, fontSlider,          fontSizeLabel,      fontFamilyPopup,
                               tabStepper,       tabLabel,            autoSaveStepper,    autoSaveLabel,
                               wrapCheckbox,     lineNumbersCheckbox, invisiblesCheckbox, minimapCheckbox,
                               openTabsCheckbox, undoLimitPopup,      languagePopup};
    const QList<QWidget*> subviews = m_contentView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* view : subviews) {
        if (kept.contains(view)) {
            view->hide();
        } else {
            view->hide();
            view->deleteLater();
        }
    }
    m_window->setWindowTitle(Localization::string(QStringLiteral("偏好設定")));
    buildUI();
    loadValues();
}

void PreferencesWindowController::reloadThemes()
{
    const QSignalBlocker blocker(editorThemePopup);
    editorThemePopup->clear();
    editorThemePopup->addItem(Localization::string(QStringLiteral("跟隨系統（VS Code）")));
    for (const EditorTheme& theme : listedThemes())
        editorThemePopup->addItem(theme.name);
    selectCurrentTheme();
}

void PreferencesWindowController::selectCurrentTheme()
{
    int index = 0;
    if (settings().hasStoredValue(QStringLiteral("EditorTheme"))) {
        const QString chosen = ThemeManager::shared().editorTheme().name;
        const QList<EditorTheme> themes = listedThemes();
        for (qsizetype i = 0; i < themes.size(); ++i) {
            if (themes[i].name == chosen) {
                index = int(i) + 1;
                break;
            }
        }
    }
    const QSignalBlocker blocker(editorThemePopup);
    editorThemePopup->setCurrentIndex(index);
}

// MARK: Handlers

void PreferencesWindowController::languageChanged()
{
    const int index = languagePopup->currentIndex();
    if (index < 0 || index >= int(AppLanguages::allCases.size()))
        return;
    settings().setString(QStringLiteral("AppLanguage"), AppLanguages::rawValue(AppLanguages::allCases[index]));
    m_host.languageDidChange();
    rebuildUI();
}

void PreferencesWindowController::editorThemeChanged()
{
    const int index = editorThemePopup->currentIndex();
    if (index < 0)
        return;  // no selection
    ThemeManager& themes = ThemeManager::shared();
    if (index == 0) {
        themes.useSystemEditorTheme();
        return;
    }
    const QList<EditorTheme> listed = listedThemes();
    if (index > listed.size())
        return;
    themes.setEditorTheme(listed[index - 1]);
}

void PreferencesWindowController::fontFamilyChanged()
{
    const int index = fontFamilyPopup->currentIndex();
    if (index < 0)
        return;  // no selection
    const QString family = index > 0 ? fontFamilyPopup->itemData(index).toString() : QString();
    settings().setString(QStringLiteral("EditorFontName"), family);
    postEditorPreferencesDidChange();
}

void PreferencesWindowController::fontSizeChanged()
{
    const double size = std::round(fontSlider->doubleValue());
    fontSizeLabel->setText(QString::number(qint64(size)) + QStringLiteral(" pt"));
    settings().setDouble(QStringLiteral("EditorFontSize"), size);
    postEditorPreferencesDidChange();
}

void PreferencesWindowController::tabWidthChanged()
{
    const int width = tabStepper->intValue();
    tabLabel->setText(QString::number(width));
    settings().setInteger(QStringLiteral("EditorTabWidth"), width);
    postEditorPreferencesDidChange();
}

void PreferencesWindowController::autoSaveChanged()
{
    const int seconds = autoSaveStepper->intValue();
    autoSaveLabel->setText(autoSaveText(seconds));
    settings().setInteger(QStringLiteral("AutoSaveInterval"), seconds);
    postEditorPreferencesDidChange();
}

void PreferencesWindowController::storeCheckbox(QCheckBox* checkbox, const QString& key)
{
    settings().setBool(key, checkbox->isChecked());
    postEditorPreferencesDidChange();
}

void PreferencesWindowController::wrapChanged()
{
    storeCheckbox(wrapCheckbox, QStringLiteral("WordWrap"));
}

void PreferencesWindowController::lineNumbersChanged()
{
    storeCheckbox(lineNumbersCheckbox, QStringLiteral("ShowLineNumbers"));
}

void PreferencesWindowController::invisiblesChanged()
{
    storeCheckbox(invisiblesCheckbox, QStringLiteral("ShowInvisibles"));
}

void PreferencesWindowController::minimapChanged()
{
    storeCheckbox(minimapCheckbox, QStringLiteral("ShowMinimap"));
}

void PreferencesWindowController::openTabsChanged()
{
    // Read by the open path at the next open; nobody to tell.
    settings().setBool(QStringLiteral("OpenFilesInTabs"), openTabsCheckbox->isChecked());
}

void PreferencesWindowController::undoLimitChanged()
{
    const int index = undoLimitPopup->currentIndex();
    if (index < 0 || index >= int(undoLimitValues().size()))
        return;
    const int limit = undoLimitValues()[index];
    settings().setInteger(QStringLiteral("UndoLimit"), limit);
    m_host.applyUndoLimitToOpenDocuments(limit);
}

void PreferencesWindowController::closeWindow()
{
    m_window->close();
}
