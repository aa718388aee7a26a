#include "ThemeEditorWindowController.h"

#include "ColorWell.h"
#include "FramedContentView.h"
#include "PreferencesHost.h"
#include "PreferencesWindowController.h"

#include <Korvex/Appearance/HexColor.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Platform/UI/DialogPresentation.h>

#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int windowWidth = 1100;
constexpr int windowHeight = 560;
constexpr int rowsPerColumn = 12;

// The editor's order: surfaces and the common tokens first, then the editor's own
// marks, then the rarer tokens.
QStringList editorKeyOrder()
{
    static constexpr const char* keys[] = {
        "background", "foreground", "comment", "keyword", "controlKeyword", "string",
        "number", "type", "function", "variable", "constant", "operator",
        "selection", "currentLine", "lineNumber", "lineNumberBackground", "cursor", "invisibles",
        "guide", "bracketMatch", "findMatch", "findMatchCurrent", "error", "warning",
        "tag", "attribute", "property", "parameter", "namespace", "decorator",
        "preprocessor", "punctuation", "regex", "escape", "info",
    };
    QStringList order;
    for (const char* key : keys)
        order.append(QString::fromLatin1(key));
    return order;
}

QPointer<ThemeEditorWindowController>& sharedController()
{
    static QPointer<ThemeEditorWindowController> controller;
    return controller;
}

// The bottom-left frame of the key label and of the well of key i.
QRectF keyLabelFrame(int i)
{
    const int column = std::min(i / rowsPerColumn, 2);
    const double x = 20 + 350 * column;
    const double y = 455 - 30 * (i % rowsPerColumn);
    return {x, y + 3, 145, 18};
}

QRectF wellFrame(int i)
{
    const QRectF label = keyLabelFrame(i);
    return {label.x() + 145, label.y() - 3, 105, 24};
}

} // namespace

ThemeEditorWindowController& ThemeEditorWindowController::shared(PreferencesHost& host)
{
    QPointer<ThemeEditorWindowController>& controller = sharedController();
    if (!controller) {
        controller = new ThemeEditorWindowController(host);
        controller->setParent(host.windowOwner());
    }
    return *controller;
}

ThemeEditorWindowController::ThemeEditorWindowController(PreferencesHost& host)
    : tokenOrder(editorKeyOrder())
    , nameField(new QLineEdit)
    , darkCheckbox(new QCheckBox(Localization::string(QStringLiteral("深色主題"))))
    , m_host(host)
    , m_window(std::make_unique<QDialog>())
{
    nameField->setObjectName(QStringLiteral("nameField"));
    darkCheckbox->setObjectName(QStringLiteral("darkCheckbox"));
    m_window->setObjectName(QStringLiteral("ThemeEditorWindow"));
    m_window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                             | Qt::WindowMinMaxButtonsHint);
    m_window->setModal(false);
    // The close button, Escape and closeWindow() all end here.
    connect(m_window.get(), &QDialog::finished, this, &ThemeEditorWindowController::dropPreview);
    m_window->setWindowTitle(QStringLiteral("編輯自訂主題"));
    m_window->resize(windowWidth, windowHeight);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_contentView = new FramedContentView;
    layout->addWidget(m_contentView);
    m_contentView->resize(windowWidth, windowHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), m_window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    buildUI();
}

ThemeEditorWindowController::~ThemeEditorWindowController() = default;

QWidget* ThemeEditorWindowController::window() const
{
    return m_window.get();
}

void ThemeEditorWindowController::buildUI()
{
    FramedContentView& content = *m_contentView;

    auto* nameLabel = new QLabel(Localization::string(QStringLiteral("主題名稱")));
    content.place(nameLabel, {20, 495, 90, 18});
    nameField->setPlaceholderText(Localization::string(QStringLiteral("例如：My Dark Theme")));
    content.place(nameField, {120, 490, 320, 24});
    content.place(darkCheckbox, {470, 492, 130, 20});

    QFont keyFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    keyFont.setPixelSize(11);
    keyFont.setWeight(QFont::Normal);
    for (int i = 0; i < tokenOrder.size(); ++i) {
        const QString& key = tokenOrder[i];
        auto* keyLabel = new QLabel(key);
        keyLabel->setFont(keyFont);
        content.place(keyLabel, keyLabelFrame(i));
        auto* well = new ColorWell;
        well->setObjectName(key);
        well->setAutoDefault(false);
        connect(well, &ColorWell::colorChanged, this, &ThemeEditorWindowController::colorChanged);
        content.place(well, wellFrame(i));
        wells.insert(key, well);
    }

    const auto addButton = [&](const QString& source, const QRectF& frame, void (ThemeEditorWindowController::*action)()) {
        auto* button = new QPushButton(Localization::string(source));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        content.place(button, frame);
        return button;
    };
    addButton(QStringLiteral("預覽"), {660, 20, 80, 28}, &ThemeEditorWindowController::previewTheme);
    addButton(QStringLiteral("儲存並套用"), {750, 20, 130, 28}, &ThemeEditorWindowController::saveAndApply)
        ->setDefault(true);  // Return
    addButton(QStringLiteral("輸出…"), {890, 20, 90, 28}, &ThemeEditorWindowController::exportTheme);
    addButton(QStringLiteral("關閉"), {990, 20, 90, 28}, &ThemeEditorWindowController::closeWindow);
}

void ThemeEditorWindowController::open()
{
    loadCurrentTheme();
    // The shell translates window titles when a window becomes key; the title is
    // set here too so that a window shown without becoming key reads right.
    m_window->setWindowTitle(Localization::string(QStringLiteral("編輯自訂主題")));
    Platform::keepInFront(m_window.get());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ThemeEditorWindowController::loadCurrentTheme()
{
    const EditorTheme theme = ThemeManager::shared().resolvedEditorTheme();
    nameField->setText(theme.name);
    darkCheckbox->setChecked(theme.isDark);
    for (auto it = wells.cbegin(); it != wells.cend(); ++it) {
        const QString text = theme.colors.value(it.key(), QStringLiteral("#000000"));
        it.value()->setColor(colorFromHex(text).value_or(QColor(Qt::black)));
    }
}

EditorTheme ThemeEditorWindowController::currentTheme() const
{
    EditorTheme theme;
    for (auto it = wells.cbegin(); it != wells.cend(); ++it)
        theme.colors.insert(it.key(), veskHexString(it.value()->color()));
    theme.name = nameField->text().trimmed();
    if (theme.name.isEmpty())
        theme.name = QStringLiteral("Custom Theme");
    theme.isDark = darkCheckbox->isChecked();
    return theme;
}

void ThemeEditorWindowController::colorChanged()
{
    // A changed well takes effect only through one of the buttons.
}

void ThemeEditorWindowController::previewTheme()
{
    if (!m_beforePreview)
        m_beforePreview = ThemeChoice::current(ThemeManager::shared());
    ThemeManager::shared().setEditorTheme(currentTheme());
}

void ThemeEditorWindowController::dropPreview()
{
    if (const std::optional<ThemeChoice> before = std::exchange(m_beforePreview, std::nullopt))
        before->restore(ThemeManager::shared());
}

void ThemeEditorWindowController::saveAndApply()
{
    const EditorTheme theme = currentTheme();
    m_beforePreview.reset();
    ThemeManager& themes = ThemeManager::shared();
    themes.saveCustomTheme(theme);
    themes.setEditorTheme(theme);
    m_host.refillEditorThemeMenu();
    if (PreferencesWindowController::sharedInstance)
        PreferencesWindowController::sharedInstance->reloadThemes();
}

void ThemeEditorWindowController::exportTheme()
{
    m_beforePreview.reset();
    ThemeManager::shared().setEditorTheme(currentTheme());
    m_host.exportEditorTheme();
}

void ThemeEditorWindowController::closeWindow()
{
    m_window->close();
}
