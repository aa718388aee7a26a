/*
 * Writes the sides to disk, reads them back, and asks the user before unsaved text is replaced. A
 * save offers the document's text to the file service together with a record of what the user has
 * agreed to; a refusal becomes a question whose answer extends that record, leads to a reload or a
 * save panel, or ends the attempt. Replacing or reloading a side settles its unsaved edits first,
 * then loads the file and starts an immediate diff. Alerts block and return a button index,
 * whereas the save panel and the file chooser answer later through callbacks that hold the
 * controller weakly.
 */
#include "CompareViewController.h"

#include "CompareCommandIds.h"
#include "CompareHost.h"
#include "CompareMenuCommands.h"
#include "CompareTextPane.h"
#include "CompareError.h"

#include <Platform/UI/DialogPresentation.h>
#include <Platform/UI/SavePanel.h>

#include <QAbstractButton>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

// Saving, reloading and replacing the files of the two sides. Every read and
// write goes through the host's file service; every failure to its presenter.

bool CompareViewController::savePane(DiffSide side)
{
    // Saves to the side's own file. True means the text was written; confirmReplace() and
    // saveAll() rely on that before the text is given up.
    if (!m_viewLoaded)
        return false;
    CompareDocument& document = pane(side)->document();
    const std::optional<CompareFile> file = document.file();
    // A document without a location is not saved here and no message is shown; savePaneAs() can
    // still give it one.
    if (!file || !file->url)
        return false;
    // Refused before the service is asked, so the text is not even serialized.
    if (file->isReadOnly) {
        presentError(CompareError::saveFailed(file->displayName).error());
        return false;
    }
    if (!writeSide(side, *file, false))
        return false;
    updateHeaders();
    updateStatus();
    updateToolbar();
    return true;
}

// Returns true only when the service accepted the text. False also covers a cancel, a reload and a
// move to the save panel, so it does not mean that an error was shown.
bool CompareViewController::writeSide(DiffSide side, const CompareFile& target, bool chosenInPanel)
{
    CompareDocument& document = pane(side)->document();
    document.endEditBurst();
    // Taken once, ahead of the loop, so every retry offers the same text.
    const QString text = document.serializedText();
    // The service refuses what the user has not seen; each answer that lets the
    // save go on allows exactly what was asked about, and the save is tried again.
    CompareSaveConsent consent;
    consent.chosenInPanel = chosenInPanel;
    // Makes at most three attempts. Example: the first is refused as changedOnDisk and the user
    // overwrites, the second as editorHasUnsavedText and the user agrees, and the third carries
    // both consents. Any refusal after that ends the loop.
    for (;;) {
        auto saved = m_host->files().saveCompareFile(target, text, consent);
        if (saved) {
            // The document takes what the service returned, not the target that was passed in.
            document.markSaved(*saved);
            return true;
        }
        const std::optional<CompareFileService::SaveRefusal> refusal = CompareFileService::refusalOf(saved.error());
        // A refusal that comes back although its consent was given cannot be settled by asking
        // again. Without this test the same question would repeat for as long as the service
        // refuses.
        const bool askedBefore = refusal
                                 && ((*refusal == CompareFileService::SaveRefusal::changedOnDisk && consent.overwriteChange)
                                     || (*refusal == CompareFileService::SaveRefusal::editorHasUnsavedText
                                         && consent.replaceEditorText));
        if (!refusal || askedBefore) {
            presentError(saved.error());
            return false;
        }
        switch (askAboutRefusedSave(*refusal, target.displayName)) {
        case RefusedSaveAnswer::overwrite:
            consent.overwriteChange = true;
            break;
        case RefusedSaveAnswer::replaceEditorText:
            consent.replaceEditorText = true;
            break;
        case RefusedSaveAnswer::reload:
            // The version on disk replaces the pane's text, so a new diff is needed. The result is
            // still false because nothing was saved, which also stops a caller that wanted to
            // replace the text afterwards.
            if (reloadFromDisk(side)) {
                updateHeaders();
                updateTitle();
                recomputeDiff(true, true, false);
            }
            return false;
        case RefusedSaveAnswer::saveElsewhere:
            // The panel answers after this function has returned, so the outcome is unknown here
            // and the save counts as not done.
            savePaneAs(side);
            return false;
        case RefusedSaveAnswer::cancel:
            return false;
        }
    }
}

// Turns a refusal into a dialog and the pressed button into an answer. Two refusals can be
// overridden in place; the other two offer only a save elsewhere or a cancel.
CompareViewController::RefusedSaveAnswer CompareViewController::askAboutRefusedSave(CompareFileService::SaveRefusal refusal,
                                                                                    const QString& name)
{
    // The name goes in after the lookup, so the lookup key stays the same for every file.
    const auto named = [&](const QString& key) { return m_host->string(key).replace(QStringLiteral("%@"), name); };
    const QString cancel = m_host->string(QStringLiteral("取消"));
    // The file the name led to is gone from it: only a place the user picks is written.
    const auto offerSaveElsewhere = [&](const QString& title, const QString& text) {
        return ask(named(title), m_host->string(text), {m_host->string(QStringLiteral("另存新檔…")), cancel}) == 0
            ? RefusedSaveAnswer::saveElsewhere
            : RefusedSaveAnswer::cancel;
    };
    switch (refusal) {
    case CompareFileService::SaveRefusal::changedOnDisk: {
        const int answer = ask(named(QStringLiteral("「%@」已在磁碟上被修改")),
                               m_host->string(QStringLiteral("這個檔案在比對視窗讀取後已被修改，可能是其他程式或編輯器的分頁。要以比對視窗的內容覆寫它、重新載入磁碟上的版本，還是取消？")),
                               {m_host->string(QStringLiteral("覆寫")), m_host->string(QStringLiteral("重新載入")), cancel});
        // Button 0 overwrites, 1 reloads and 2 cancels. A dismissed dialog also arrives as 2,
        // because ask() then reports the last button.
        return answer == 0 ? RefusedSaveAnswer::overwrite
                           : answer == 1 ? RefusedSaveAnswer::reload : RefusedSaveAnswer::cancel;
    }
    case CompareFileService::SaveRefusal::replacedByLink:
        return offerSaveElsewhere(QStringLiteral("「%@」已被連結取代"),
                                  QStringLiteral("這個名稱現在是連往另一個檔案的連結。比對視窗不會寫入連結指向的檔案；要另存到你選擇的位置嗎？"));
    case CompareFileService::SaveRefusal::vanished:
        return offerSaveElsewhere(QStringLiteral("「%@」已被刪除或移動"),
                                  QStringLiteral("這個檔案已不在原來的位置。比對視窗不會自行重新建立它；要另存到你選擇的位置嗎？"));
    case CompareFileService::SaveRefusal::editorHasUnsavedText:
        return ask(named(QStringLiteral("「%@」在編輯器中有未儲存的變更")),
                   m_host->string(QStringLiteral("儲存會以比對視窗的內容取代編輯器中的文字；編輯器可以用「還原」取回。要儲存嗎？")),
                   {m_host->string(QStringLiteral("儲存")), cancel})
                       == 0
                   ? RefusedSaveAnswer::replaceEditorText
                   : RefusedSaveAnswer::cancel;
    }
    // Reached only by a value outside the cases above; it gets the answer that writes nothing.
    return RefusedSaveAnswer::cancel;
}

// Returns the position of the pressed button in the list. The list must not be empty, and its last
// entry has to be the harmless choice, because Escape and a dismissed dialog both select it.
int CompareViewController::ask(const QString& message, const QString& informative, const QStringList& buttons)
{
    // The handler stands in for the dialog: it sees only the informative text, and its return
    // value is used as the button index.
    if (alertAnswerForTesting)
        return alertAnswerForTesting(informative);
    QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::NoButton, window());
    box.setInformativeText(informative);
    QList<QPushButton*> added;
    for (qsizetype index = 0; index < buttons.size(); ++index) {
        const bool last = index == buttons.size() - 1;
        // Three buttons get the accept, destructive and reject roles in that order; two get accept
        // and reject.
        const auto role = index == 0 ? QMessageBox::AcceptRole
                                     : last ? QMessageBox::RejectRole : QMessageBox::DestructiveRole;
        added << box.addButton(buttons.at(index), role);
    }
    box.setDefaultButton(added.first());
    box.setEscapeButton(added.last());
    Platform::keepInFront(&box);
    box.exec();
    // Qt may arrange buttons differently on each platform, so the pressed one is looked up by
    // pointer in the order of adding. If it is not found, -1 turns into the last index, for
    // example 2 of three buttons.
    const qsizetype chosen = added.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return chosen < 0 ? int(buttons.size() - 1) : int(chosen);
}

bool CompareViewController::saveAll()
{
    if (!m_viewLoaded)
        return true;
    // savePane() stands to the left of &&, so the right side is still saved after the left one has
    // failed. One failure is enough to make the result false.
    bool ok = true;
    if (m_leftPane->document().isModified())
        ok = savePane(DiffSide::left) && ok;
    if (m_rightPane->document().isModified())
        ok = savePane(DiffSide::right) && ok;
    return ok;
}

// Gives no panel when there is no view or no file. A file without a location still gets one, only
// without a starting folder.
std::optional<Platform::SavePanel> CompareViewController::makeSavePanel(DiffSide side) const
{
    if (!m_viewLoaded)
        return std::nullopt;
    const std::optional<CompareFile> file = pane(side)->document().file();
    if (!file)
        return std::nullopt;
    Platform::SavePanel panel;
    panel.title = m_host->string(QStringLiteral("另存新檔…"));
    panel.canCreateDirectories = true;
    panel.nameFieldStringValue = file->displayName;
    if (file->url)
        panel.directory = QFileInfo(file->url->toLocalFile()).absolutePath();
    return panel;
}

void CompareViewController::savePaneAs(DiffSide side)
{
    std::optional<Platform::SavePanel> made = makeSavePanel(side);
    if (!made)
        return;
    // Shared with its own callback, which keeps the panel alive after this function returns and
    // until the sheet is answered.
    auto panel = std::make_shared<Platform::SavePanel>(std::move(*made));
    std::weak_ptr<CompareViewController*> alive = m_alive;
    panel->beginSheet(window(), [panel, alive, side](Platform::ModalResponse response, const QUrl& url) {
        if (response != Platform::ModalResponse::ok || !url.isValid())
            return;
        // The controller may be gone by the time the user answers, hence the weak reference.
        if (auto strong = alive.lock(); strong && *strong)
            (*strong)->savePane(side, url);
    });
}

void CompareViewController::savePane(DiffSide side, const QUrl& as)
{
    CompareDocument& document = pane(side)->document();
    if (!document.file())
        return;
    // The service decides the new file's read-only mark: the old location's mark
    // says nothing about the new one.
    CompareFile target = *document.file();
    // Only the copy is retargeted. The document keeps its old file until the write succeeds, so a
    // failed or cancelled save changes nothing about it.
    target.url = as;
    target.displayName = QFileInfo(as.toLocalFile()).fileName();
    // The last argument tells the service that the user picked this place in a panel.
    if (!writeSide(side, target, true))
        return;
    updateHeaders();
    updateTitle();
    updateStatus();
}

// Returns 0 for save, 1 for discard and 2 for cancel; both callers switch on these numbers.
int CompareViewController::runAlert(const QString& informative, const QString& first)
{
    if (alertAnswerForTesting)
        return alertAnswerForTesting(informative);
    QMessageBox box(QMessageBox::Warning, m_host->string(QStringLiteral("尚未儲存的變更")),
                    m_host->string(QStringLiteral("尚未儲存的變更")), QMessageBox::NoButton, window());
    box.setInformativeText(informative);
    QPushButton* save = box.addButton(first, QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(m_host->string(QStringLiteral("不儲存")), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(m_host->string(QStringLiteral("取消")), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    Platform::keepInFront(&box);
    box.exec();
    if (box.clickedButton() == save)
        return 0;
    // Whatever is neither save nor discard counts as cancel, including a dialog closed without a
    // button.
    return box.clickedButton() == discard ? 1 : 2;
}

// True means the caller may drop both texts. Choosing to save gives that permission only if each
// modified side was really written, so a failed save keeps the edits.
bool CompareViewController::confirmDiscardChanges()
{
    if (confirmDiscardHandlerForTesting)
        return confirmDiscardHandlerForTesting();
    if (!hasUnsavedChanges())
        return true;
    switch (runAlert(m_host->string(QStringLiteral("左邊或右邊的檔案有未儲存的變更。")),
                     m_host->string(QStringLiteral("儲存全部")))) {
    case 0:
        return saveAll();
    case 1:
        return true;
    default:
        return false;
    }
}

// The same question for one pane; the other side's edits are neither asked about nor saved.
bool CompareViewController::confirmReplace(CompareTextPane* target)
{
    if (!target->document().isModified())
        return true;
    switch (runAlert(m_host->string(QStringLiteral("這個檔案有未儲存的變更。")), m_host->string(QStringLiteral("儲存")))) {
    case 0:
        return savePane(target->side());
    case 1:
        return true;
    default:
        return false;
    }
}

void CompareViewController::chooseFile(DiffSide side)
{
    std::weak_ptr<CompareViewController*> alive = m_alive;
    // The chooser starts from this side's file, or from the other side's when this one has none.
    m_host->files().chooseCompareFile(window(), compareStartDirectory(side),
                                      [alive, side](Platform::Result<QUrl> chosen) {
                                          auto strong = alive.lock();
                                          if (!strong || !*strong)
                                              return;
                                          if (!chosen) {
                                              // A cancelled chooser arrives as an error too, but
                                              // it is no failure to report.
                                              if (!CompareFileService::isUserCancelled(chosen.error()))
                                                  (*strong)->presentError(chosen.error());
                                              return;
                                          }
                                          (*strong)->replaceFile(*chosen, side);
                                      });
}

void CompareViewController::replaceFile(const QUrl& url, DiffSide side)
{
    // Has to come before pane(side) is used, since this can be called before the view is loaded.
    loadViewIfNeeded();
    if (!confirmReplace(pane(side)))
        return;
    // loadFile() finishes reading before it touches the pane, so the old text stays when the read
    // fails.
    if (auto loaded = loadFile(url, side); !loaded)
        presentError(loaded.error());
}

// Replaces the text without asking and starts no diff. The caller has to settle unsaved edits
// first and call recomputeDiff() after a true result.
bool CompareViewController::reloadFromDisk(DiffSide side)
{
    CompareTextPane* target = pane(side);
    const std::optional<QUrl> url = target->document().url();
    if (!url)
        return false;
    auto file = m_host->files().loadCompareFile(*url);
    if (!file) {
        presentError(file.error());
        return false;
    }
    target->load(*file);
    // Blocks hunk copies until a diff of the new text has been applied.
    m_alignmentStale = true;
    return true;
}

void CompareViewController::reloadPane(DiffSide side)
{
    if (!m_viewLoaded || !pane(side)->document().url())
        return;
    // The order matters: the question comes first, and || skips the reload when the user declines.
    if (!confirmReplace(pane(side)) || !reloadFromDisk(side))
        return;
    updateHeaders();
    updateTitle();
    recomputeDiff(true, true, false);
}

void CompareViewController::reloadBoth()
{
    if (!m_viewLoaded)
        return;
    // Unsaved edits are asked about, as a single-side reload asks: writing them
    // unasked would overwrite the very version on disk the user wants back.
    if (hasUnsavedChanges() && !confirmDiscardChanges())
        return;
    // Both reloads run before the results are tested, so a failure on the left does not keep the
    // right side from reloading. One success is enough to need a new diff.
    const bool leftReloaded = reloadFromDisk(DiffSide::left);
    const bool rightReloaded = reloadFromDisk(DiffSide::right);
    if (!leftReloaded && !rightReloaded)
        return;
    updateHeaders();
    updateTitle();
    recomputeDiff(true, true, false);
}

void CompareViewController::closeCompare()
{
    // window() returns the widget itself when it has no window above it; in that case nothing is
    // closed.
    if (QWidget* top = window(); top && top != this)
        top->close();
}

// The menu belongs to the controller as a Qt child until popUp() arranges for its deletion.
QMenu* CompareViewController::makeFileMenu(DiffSide side)
{
    const QString sideName = rawValue(side);
    auto* menu = new QMenu(this);
    CompareMenuCommands::addItem(menu, *this, CompareCommandIds::chooseFile, sideName);
    CompareMenuCommands::addItem(menu, *this, CompareCommandIds::reloadPane, sideName);
    menu->addSeparator();
    auto addKnown = [&](const QString& title, const QList<QUrl>& urls, const QString& emptyTitle) {
        QMenu* submenu = menu->addMenu(m_host->string(title));
        submenu->setTitle(m_host->string(title));
        if (urls.isEmpty()) {
            // A disabled entry keeps the submenu from opening empty.
            submenu->addAction(m_host->string(emptyTitle))->setEnabled(false);
            return;
        }
        for (const QUrl& url : urls) {
            const QString path = url.toLocalFile();
            // The command receives the side name, a bar and the full path as one string, so the
            // file is identified by its path and not by its name alone.
            QAction* item = CompareMenuCommands::addItem(submenu, *this, CompareCommandIds::openKnownFile,
                                                         sideName + QLatin1Char('|') + path, url.fileName());
            item->setToolTip(path);
        }
    };
    addKnown(QStringLiteral("已開啟的檔案"), m_host->files().openCompareFiles(15), QStringLiteral("沒有已開啟的檔案"));
    addKnown(QStringLiteral("最近開啟"), m_host->files().recentCompareFiles(15), QStringLiteral("無最近開啟檔案"));
    return menu;
}

void CompareViewController::showFileMenu(DiffSide side, QAbstractButton* button)
{
    popUp(makeFileMenu(side), button);
}

// Takes over the menu. Without a button to open under, it is deleted at once; otherwise it deletes
// itself on closing, because popup() returns while the menu is still open.
void CompareViewController::popUp(QMenu* menu, QAbstractButton* button)
{
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!button || !button->window()) {
        delete menu;
        return;
    }
    // Opens two pixels below the button: a height of 24 gives an offset of 26.
    menu->popup(button->mapToGlobal(QPoint(0, button->height() + 2)));
}
