#include "EditorClosedTabsFeature.h"

#include "EditorEvents.h"
#include "EditorTabStrip.h"
#include "EditorViewController.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Platform/UI/Alert.h>

#include <QApplication>

EditorClosedTabsFeature::EditorClosedTabsFeature(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
{
    connect(editor.events(), &EditorEvents::documentClosed, this,
            [this](const std::shared_ptr<Document>& document) { remember(*document); });
    // A closing window keeps nothing to reopen.
    connect(editor.events(), &EditorEvents::closing, this, &EditorClosedTabsFeature::clear);
}

void EditorClosedTabsFeature::reopen()
{
    EditorTabStrip* strip = m_editor.tabBarController();
    if (!strip || m_stack.isEmpty()) {
        QApplication::beep();
        return;
    }
    const ClosedTabSnapshot snapshot = m_stack.takeLast();
    if (snapshot.fileURL) {
        const QUrl wanted = snapshot.fileURL->adjusted(QUrl::NormalizePathSegments);
        for (const std::shared_ptr<Document>& open : strip->documents()) {
            if (open->fileURL && open->fileURL->adjusted(QUrl::NormalizePathSegments) == wanted) {
                strip->selectTab(*open);
                return;
            }
        }
    }
    Platform::Result<std::shared_ptr<Document>> document = snapshot.makeDocument();
    if (!document) {
        Platform::Alert alert = Platform::Alert::forError(document.error());
        alert.messageText = Localization::format(QStringLiteral("無法重新開啟「%@」"),
                                                 {snapshot.fileURL ? snapshot.fileURL->fileName() : QString()});
        alert.runModal();
        return;
    }
    strip->removeEmptyTabForReopening();
    strip->addTab(*document, true, true);
    m_editor.focusEditorIfNeeded();
}

void EditorClosedTabsFeature::remember(const Document& document)
{
    std::optional<ClosedTabSnapshot> snapshot = ClosedTabSnapshot::of(document);
    if (!snapshot)
        return;
    m_stack.append(std::move(*snapshot));
    while (m_stack.size() > maxStack)
        m_stack.removeFirst();
}

std::optional<ClosedTabSnapshot> EditorClosedTabsFeature::pop()
{
    if (m_stack.isEmpty())
        return std::nullopt;
    return m_stack.takeLast();
}
