#include "CompareViewController.h"

#include "CompareChangeListView.h"
#include "CompareChromeButton.h"
#include "CompareHost.h"
#include "ComparePaneHeaderView.h"
#include "CompareTextPane.h"
#include "CompareToolbarView.h"

#include <QLabel>

// Everything around the panes mirrors the controller's fields; each update only
// writes views, so running one twice changes nothing.

void CompareViewController::updateStatus()
{
    if (!m_viewLoaded)
        return;
    const CompareTextPane* active = pane(m_activeSide);
    const std::optional<CompareFile>& file = active->document().file();
    const CompareTextPane::LineColumn position = active->currentLineColumn();
    m_lineColumnLabel->setText(m_host->string(QStringLiteral("行")) + u' ' + QString::number(position.line) +
                               QStringLiteral(", ") + m_host->string(QStringLiteral("欄")) + u' ' +
                               QString::number(position.column));
    m_encodingLabel->setText(file ? file->encodingName : QStringLiteral("UTF-8"));
    const DiffStats& stats = m_diffResult.stats;
    const QString dot = QStringLiteral(" · ");
    m_countsLabel->setText(QString::number(stats.removals) + u' ' + m_host->string(QStringLiteral("移除")) + dot +
                           QString::number(stats.insertions) + u' ' + m_host->string(QStringLiteral("插入")) + dot +
                           QString::number(stats.changes) + u' ' + m_host->string(QStringLiteral("修改")));
    if (m_isComparing) {
        m_busyLabel->setText(m_host->string(QStringLiteral("比對中…")));
        m_busyLabel->show();
    } else {
        m_busyLabel->hide();
    }
    const qsizetype count = qsizetype(m_diffResult.hunks.size());
    QString hunkStatus;
    if (hasBothDocuments()) {
        if (count == 0)
            hunkStatus = m_host->string(QStringLiteral("沒有差異"));
        else if (m_currentHunk && *m_currentHunk < count)
            hunkStatus = m_host->string(QStringLiteral("差異")) + u' ' + QString::number(*m_currentHunk + 1) +
                         QStringLiteral(" / ") + QString::number(count);
        else
            hunkStatus = m_host->string(QStringLiteral("差異")) + QStringLiteral(" \u2013 / ") + QString::number(count);
    } else if (hasDocuments()) {
        hunkStatus = m_host->string(QStringLiteral("選擇另一個檔案"));
    }
    m_hunkStatusLabel->setText(hunkStatus);
    if (!file)
        m_languageLabel->setText(QStringLiteral("TXT"));
    else if (file->language.isEmpty())
        m_languageLabel->setText(QStringLiteral("Plain Text"));
    else
        m_languageLabel->setText(file->language.toUpper());
    m_eolLabel->setText(file ? file->lineEndingName : QStringLiteral("LF"));
    m_toolbar->setCounter(m_currentHunk, count);
}

void CompareViewController::updateToolbar()
{
    if (!m_viewLoaded)
        return;
    const bool one = hasDocuments();
    const bool two = hasBothDocuments();
    const qsizetype count = qsizetype(m_diffResult.hunks.size());
    std::optional<DiffKind> kind;
    if (m_currentHunk && *m_currentHunk < count)
        kind = m_diffResult.hunks[size_t(*m_currentHunk)].kind;
    m_toolbar->setEnabled(one, CompareToolbarAction::save);
    m_toolbar->setEnabled(two, CompareToolbarAction::recompare);
    m_toolbar->setEnabled(m_isComparing, CompareToolbarAction::stop);
    m_toolbar->setEnabled(count > 0, CompareToolbarAction::previous);
    m_toolbar->setEnabled(count > 0, CompareToolbarAction::next);
    const bool canCopy = !m_alignmentStale && kind.has_value();
    m_toolbar->setEnabled(canCopy, CompareToolbarAction::copyRight);
    m_toolbar->setEnabled(canCopy, CompareToolbarAction::copyLeft);
    const QString copyRightTip = m_host->string(kind == DiffKind::insert ? QStringLiteral("刪除右邊此區塊")
                                                                         : QStringLiteral("複製左 → 右"));
    const QString copyLeftTip = m_host->string(kind == DiffKind::delete_ ? QStringLiteral("刪除左邊此區塊")
                                                                         : QStringLiteral("複製右 → 左"));
    if (auto* button = m_toolbar->button(CompareToolbarAction::copyRight)) {
        button->setToolTip(copyRightTip);
        button->setAccessibleName(copyRightTip);
    }
    if (auto* button = m_toolbar->button(CompareToolbarAction::copyLeft)) {
        button->setToolTip(copyLeftTip);
        button->setAccessibleName(copyLeftTip);
    }
    m_toolbar->setEnabled(two, CompareToolbarAction::swap);
    m_toolbar->setEnabled(two, CompareToolbarAction::changes);
    m_toolbar->setOn(m_changeListVisible, CompareToolbarAction::changes);
    m_toolbar->setEnabled(one, CompareToolbarAction::find);
    m_toolbar->setOn(m_syntaxEnabled, CompareToolbarAction::syntax);
    m_toolbar->setCounter(m_currentHunk, count);
}

void CompareViewController::updateTitle()
{
    std::optional<QString> left, right;
    if (m_viewLoaded) {
        if (const auto& file = m_leftPane->document().file())
            left = file->displayName;
        if (const auto& file = m_rightPane->document().file())
            right = file->displayName;
    }
    QString title;
    if (left && right)
        title = *left + QStringLiteral("  \u2194  ") + *right;
    else if (left || right)
        title = left ? *left : *right;
    else
        title = m_host->string(QStringLiteral("比對"));
    if (onTitleChange)
        onTitleChange(title);
}

void CompareViewController::updateHeaders()
{
    if (!m_viewLoaded)
        return;
    configureHeader(m_leftHeader, m_leftPane->document());
    configureHeader(m_rightHeader, m_rightPane->document());
}

void CompareViewController::configureHeader(ComparePaneHeaderView* header, const CompareDocument& document)
{
    const std::optional<CompareFile>& file = document.file();
    const QString name = file ? file->displayName : m_host->string(QStringLiteral("選擇檔案…"));
    const QString path = file && file->url ? file->url->toLocalFile() : QString();
    header->update(name, path, document.isModified(), file && file->isReadOnly);
}

void CompareViewController::updateChangeList()
{
    if (!m_viewLoaded)
        return;
    m_changeList->update(m_diffResult, m_leftPane->document(), m_rightPane->document());
    m_changeList->setCurrentHunk(m_currentHunk);
}

void CompareViewController::refreshSyntax()
{
    if (!m_viewLoaded)
        return;
    if (!m_syntaxEnabled) {
        m_leftPane->clearSyntaxColors();
        m_rightPane->clearSyntaxColors();
        return;
    }
    for (CompareTextPane* side : {m_leftPane, m_rightPane}) {
        const CompareDocument& document = side->document();
        const QString& text = document.displayText();
        const QString language = document.file() ? document.file()->language : QStringLiteral("txt");
        const bool plain = language.isEmpty() || language == u"txt" || language == u"text";
        if (!text.isEmpty() && text.size() <= maxSyntaxLength && !plain) {
            const QString session = side->side() == DiffSide::left ? QStringLiteral("compare-left")
                                                                    : QStringLiteral("compare-right");
            side->applySyntaxTokens(m_host->syntax().compareTokens(text, language, session));
        } else {
            side->clearSyntaxColors();
        }
    }
}
