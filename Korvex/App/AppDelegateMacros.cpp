// The application delegate's macro commands: recording, playing the last or a
// saved macro, saving it under a name and the saved-macros menu.
#include "AppDelegate.h"

#include "CommandRouter.h"
#include "DocumentWindow.h"
#include "MacroManager.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/DelegateCommandIds.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>

#include <Platform/Foundation/Result.h>
#include <Platform/UI/Alert.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

namespace {

// Takes untranslated source strings and translates them here, so callers pass plain literals. A
// text with a file name filled in needs Localization::format and its own alert, as in
// playSavedMacro.
void showNotice(const QString& message, const QString& informative)
{
    Platform::Alert alert;
    alert.messageText = Localization::string(message);
    alert.informativeText = Localization::string(informative);
    alert.addButton(Localization::string(QStringLiteral("好")));
    alert.runModal();
}

} // namespace

// Null unless the active window is a document window whose editor has a text view. Callers that
// get an editor may therefore use editorTextView() without a further check.
EditorViewController* AppDelegate::keyWindowEditor() const
{
    auto* window = qobject_cast<DocumentWindow*>(QApplication::activeWindow());
    if (!window || !window->editor().editorTextView())
        return nullptr;
    return &window->editor();
}

void AppDelegate::toggleMacroRecording()
{
    MacroManager& macros = MacroManager::shared();
    if (macros.isRecording())
        macros.stopRecording();
    else
        macros.startRecording();
    // Asked after the toggle, so isRecording() gives the new state: the marker appears on start,
    // and an empty subtitle clears it on stop.
    if (auto* window = qobject_cast<DocumentWindow*>(QApplication::activeWindow()))
        window->setSubtitle(macros.isRecording() ? Localization::string(QStringLiteral("● 錄製巨集中")) : QString());
    if (!macros.isRecording() && m_savedMacroMenu)
        populateSavedMacroMenu(m_savedMacroMenu);
}

void AppDelegate::playMacro()
{
    MacroManager& macros = MacroManager::shared();
    EditorViewController* editor = keyWindowEditor();
    if (!editor)
        return;
    // A play command recorded inside a macro would start the macro again from
    // within itself, without end.
    if (macros.isPlaying()) {
        QApplication::beep();
        return;
    }
    if (macros.steps.empty()) {
        showNotice(QStringLiteral("沒有可播放的巨集"), QStringLiteral("請先使用「開始／停止錄製巨集」錄製操作。"));
        return;
    }
    // No steps are passed here, while playSavedMacro passes the ones it has loaded.
    macros.play(std::nullopt, editor->editorTextView()->window(), editor->editorTextView());
    editor->focusEditorIfNeeded();
}

// Plays the macro whose URL populateSavedMacroMenu stored in the item's data. A null sender, or
// one without a URL, gives an invalid QUrl and ends the command quietly.
void AppDelegate::playSavedMacro(QAction* sender)
{
    const QUrl url = sender ? sender->data().toUrl() : QUrl();
    if (!url.isValid())
        return;
    EditorViewController* editor = keyWindowEditor();
    if (!editor)
        return;
    MacroManager& macros = MacroManager::shared();
    // Checked before the file is loaded, so a saved macro met during playback beeps without
    // reading the file or raising the alert below.
    if (macros.isPlaying()) {
        QApplication::beep();
        return;
    }
    const MacroLibrary::Loaded loaded = macros.library().load(url);
    // A path here means that the file could not be read and was renamed. The menu is rebuilt
    // because its item still carries the old URL; the sender must not be used after that, as the
    // rebuild clears the menu it came from.
    if (loaded.setAsidePath) {
        Platform::Alert alert;
        alert.messageText = Localization::format(QStringLiteral("無法讀取巨集「%@」"), {QFileInfo(url.toLocalFile()).completeBaseName()});
        alert.informativeText = Localization::format(QStringLiteral("檔案已改名為「%@」保留，不再列出。"), {QFileInfo(*loaded.setAsidePath).fileName()});
        alert.addButton(Localization::string(QStringLiteral("好")));
        alert.runModal();
        if (m_savedMacroMenu)
            populateSavedMacroMenu(m_savedMacroMenu);
        return;
    }
    if (loaded.steps.empty())
        return;
    macros.play(loaded.steps, editor->editorTextView()->window(), editor->editorTextView());
    editor->focusEditorIfNeeded();
}

void AppDelegate::saveMacro()
{
    MacroManager& macros = MacroManager::shared();
    if (macros.steps.empty()) {
        showNotice(QStringLiteral("沒有可儲存的巨集"), QStringLiteral("請先錄製一段巨集。"));
        return;
    }
    // Declared before the alert and so destroyed after it: the alert is given plain pointers to
    // this field.
    QLineEdit field;
    field.setFixedSize(260, 24);
    field.setPlaceholderText(Localization::string(QStringLiteral("例如：整理清單")));
    Platform::Alert alert;
    alert.messageText = Localization::string(QStringLiteral("儲存巨集"));
    alert.informativeText = Localization::string(QStringLiteral("輸入巨集名稱"));
    alert.accessoryView = &field;
    alert.initialFirstResponder = &field;
    alert.addButton(Localization::string(QStringLiteral("儲存")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    // Cancelling and confirming an empty name end the same way, with nothing saved and no message.
    if (alert.runModal() != Platform::Alert::firstButtonReturn || field.text().isEmpty())
        return;
    const Platform::Result<QUrl> saved = macros.library().save(field.text(), macros.steps);
    if (!saved) {
        Platform::Alert::forError(saved.error()).runModal();
        return;
    }
    // The new macro gets its item through a full rebuild, and only after the save has succeeded.
    if (m_savedMacroMenu)
        populateSavedMacroMenu(m_savedMacroMenu);
}

void AppDelegate::populateSavedMacroMenu(QMenu* menu)
{
    if (!menu)
        return;
    // Deletes the actions the menu owns, so repeated calls don't pile up items. Pointers to its
    // earlier items are invalid from here on.
    menu->clear();
    const QList<QUrl> macros = MacroManager::shared().library().savedMacros();
    if (macros.isEmpty()) {
        menu->addAction(Localization::string(QStringLiteral("沒有已儲存的巨集")))->setEnabled(false);
        return;
    }
    for (const QUrl& url : macros) {
        auto* item = menu->addAction(QFileInfo(url.toLocalFile()).completeBaseName());
        item->setData(url);
        // The item carries both the command and, in its data, the macro's URL. The router is
        // handed the item itself, which is how playSavedMacro can learn which macro was chosen.
        CommandRouter::setCommand(item, QString::fromLatin1(DelegateCommandIds::playSavedMacro), this);
        QObject::connect(item, &QAction::triggered, item, [item] { CommandRouter::send(item); });
    }
}
