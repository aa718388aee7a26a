// The sidebar's text: title, mode tabs, then the rows of the shown mode or the
// empty state with its two buttons.
#include "SidebarViewController.h"

#include "SidebarLinks.h"

#include <Korvex/Appearance/Localization.h>

#include <QDir>
#include <QEvent>

namespace {

SidebarLine textLine(QString text, SidebarStyle style, QString link = {}, double lineHeightMultiple = 1)
{
    SidebarLine line;
    line.runs.push_back({std::move(text), style, std::move(link)});
    line.lineHeightMultiple = lineHeightMultiple;
    return line;
}

SidebarLine spacer(double height)
{
    SidebarLine line;
    line.kind = SidebarLine::Kind::spacer;
    line.height = height;
    return line;
}

} // namespace

void SidebarViewController::appendHeader(SidebarContent& content) const
{
    content.push_back(textLine(Localization::string(QStringLiteral("檔案總管")), SidebarStyle::title));
    content.push_back(spacer(4));
    SidebarLine tabs;
    const std::pair<ContentMode, const char*> modes[] = {
        {ContentMode::files, "檔案"}, {ContentMode::outline, "大綱"}, {ContentMode::diagnostics, "診斷"}};
    for (const auto& [mode, title] : modes) {
        if (!tabs.runs.empty())
            tabs.runs.push_back({QStringLiteral("   "), SidebarStyle::tabSeparator, {}});
        tabs.runs.push_back({Localization::string(QString::fromUtf8(title)),
                             mode == contentMode ? SidebarStyle::tabCurrent : SidebarStyle::tabOther,
                             SidebarLinks::mode(caseName(mode))});
    }
    content.push_back(std::move(tabs));
    content.push_back(spacer(12));
}

SidebarLine SidebarViewController::fileRowLine(qsizetype i) const
{
    if (i < 0 || size_t(i) >= rows.size() || rootItems.empty())
        return {};
    const SidebarItem* root = rootItems.front().get();
    {
        const SidebarItem& item = *rows[size_t(i)].item;
        QString text(rows[size_t(i)].depth * 4, QLatin1Char(' '));
        if (item.isDirectory)
            text += expandedPaths.contains(item.path()) ? QChar(0x25BE) : QChar(0x25B8);
        else
            text += QLatin1Char(' ');
        text += item.isDirectory ? QStringLiteral(" \U0001F4C1 ") : QStringLiteral(" \U0001F4C4 ");
        text += item.name;
        const SidebarStyle style = &item == root        ? SidebarStyle::rootRow
                                   : item.isDirectory  ? SidebarStyle::folderRow
                                   : isDimmed(item)    ? SidebarStyle::dimmedRow
                                                       : SidebarStyle::fileRow;
        SidebarLine line = textLine(std::move(text), style, SidebarLinks::row(i), 1.25);
        line.selected = revealedURL && !item.isDirectory && QDir::cleanPath(item.path()) == revealedURL->toLocalFile();
        return line;
    }
}

void SidebarViewController::appendOutlineRows(SidebarContent& content) const
{
    if (outlineRows.empty()) {
        content.push_back(textLine(Localization::string(QStringLiteral("沒有可顯示的符號")), SidebarStyle::message));
        return;
    }
    for (size_t i = 0; i < outlineRows.size(); ++i) {
        const OutlineRow& row = outlineRows[i];
        QString text(row.depth * 4, QLatin1Char(' '));
        if (row.hasChildren)
            text += expandedOutline.contains(row.identifier) ? QStringLiteral("\u25BE ") : QStringLiteral("\u25B8 ");
        else
            text += QStringLiteral("  ");
        text += row.name;
        content.push_back(textLine(std::move(text), row.depth == 0 ? SidebarStyle::outlineTop : SidebarStyle::outlineRow,
                                   SidebarLinks::outline(qsizetype(i)), 1.2));
    }
}

void SidebarViewController::appendDiagnosticRows(SidebarContent& content) const
{
    if (diagnosticRows.empty()) {
        content.push_back(textLine(Localization::string(QStringLiteral("沒有診斷")), SidebarStyle::message));
        return;
    }
    for (size_t i = 0; i < diagnosticRows.size(); ++i) {
        const DiagnosticRow& row = diagnosticRows[i];
        const bool error = row.severity < 2;
        const SidebarStyle style = error ? SidebarStyle::diagnosticError : SidebarStyle::diagnosticWarning;
        const QString link = SidebarLinks::diagnostic(qsizetype(i));
        content.push_back(textLine((error ? QStringLiteral("\u25CF ") : QStringLiteral("\u25B2 ")) + row.message, style, link, 1.2));
        content.push_back(textLine(QStringLiteral("   ") + row.detail, style, link, 1.2));
    }
}

void SidebarViewController::appendEmptyState(SidebarContent& content)
{
    const double height = m_textView ? m_textView->height() : 600;
    content.push_back(spacer(std::max(24.0, (height - 360) * 0.3)));
    SidebarLine symbol;
    symbol.kind = SidebarLine::Kind::emptySymbol;
    symbol.symbol = QStringLiteral("folder-plus");
    symbol.spacingAfter = 8;
    content.push_back(symbol);
    SidebarLine title = textLine(Localization::string(QStringLiteral("尚未開啟資料夾")), SidebarStyle::emptyTitle);
    title.centred = title.wraps = true;
    title.spacingAfter = 6;
    content.push_back(std::move(title));
    SidebarLine explanation = textLine(Localization::string(QStringLiteral("開啟資料夾以瀏覽檔案，或直接開啟單一檔案。")),
                                       SidebarStyle::emptyExplanation);
    explanation.centred = explanation.wraps = true;
    explanation.spacingAfter = 16;
    content.push_back(std::move(explanation));
    SidebarLine folderButton = textLine(Localization::string(QStringLiteral("開啟資料夾…")), SidebarStyle::message,
                                        SidebarLinks::chooseFolder);
    folderButton.kind = SidebarLine::Kind::filledButton;
    folderButton.symbol = QStringLiteral("folder-plus");
    folderButton.spacingAfter = 9;
    emptyButtonLine = qsizetype(content.size());
    content.push_back(std::move(folderButton));
    SidebarLine fileButton = textLine(Localization::string(QStringLiteral("開啟檔案…")), SidebarStyle::message,
                                      SidebarLinks::chooseFile);
    fileButton.kind = SidebarLine::Kind::outlinedButton;
    fileButton.symbol = QStringLiteral("file-plus");
    fileButton.spacingAfter = 14;
    emptyFileButtonLine = qsizetype(content.size());
    content.push_back(std::move(fileButton));
}

void SidebarViewController::rebuildContent()
{
    removeEmptyStateButton();
    emptyButtonLine.reset();
    emptyFileButtonLine.reset();
    SidebarContent content;
    SidebarTextView::RowBlock fileRows;
    appendHeader(content);
    switch (contentMode) {
    case ContentMode::outline:
        appendOutlineRows(content);
        break;
    case ContentMode::diagnostics:
        appendDiagnosticRows(content);
        break;
    case ContentMode::files:
        if (rootItems.empty()) {
            appendEmptyState(content);
        } else if (rows.empty()) {
            SidebarLine line = textLine(Localization::string(QStringLiteral("沒有符合的檔案")), SidebarStyle::message);
            line.centred = true;
            content.push_back(std::move(line));
        } else {
            // File rows are made only when drawn: the tree may hold 100,000 of them.
            fileRows.count = qsizetype(rows.size());
            fileRows.lineHeightMultiple = 1.25;
            fileRows.line = [this](qsizetype row) { return fileRowLine(row); };
        }
        break;
    }
    if (!m_textView)
        return;
    m_textView->setContent(std::move(content), std::move(fileRows));
    layoutRows();
    if (rootItems.empty() && contentMode == ContentMode::files) {
        lastEmptyWidth = m_textView->width();
        lastEmptyHeight = m_textView->height();
        installEmptyStateButton();
    } else {
        lastEmptyWidth = lastEmptyHeight = -1;
    }
}

void SidebarViewController::removeEmptyStateButton()
{
    for (QPointer<QPushButton>* button : {&emptyOpenButton, &emptyOpenFileButton}) {
        if (*button)
            delete button->data();
        *button = nullptr;
    }
}

void SidebarViewController::installEmptyStateButton()
{
    removeEmptyStateButton();
    if (hasRoot() || contentMode != ContentMode::files || !m_textView)
        return;
    const auto place = [this](std::optional<qsizetype> line, const char* title, void (SidebarViewController::*action)()) {
        if (!line)
            return QPointer<QPushButton>();
        // An invisible real button over the drawn one: a tool tip, an accessible
        // name and a keyboard-free click target.
        const QRectF drawn = m_textView->buttonRect(*line).adjusted(-6, -3, 6, 3);
        auto* button = new QPushButton(m_textView);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
        button->setCursor(Qt::PointingHandCursor);
        const QString translated = Localization::string(QString::fromUtf8(title));
        button->setToolTip(translated);
        button->setAccessibleName(translated);
        button->setGeometry(drawn.toAlignedRect());
        connect(button, &QPushButton::clicked, this, action);
        button->show();
        return QPointer<QPushButton>(button);
    };
    emptyOpenButton = place(emptyButtonLine, "開啟資料夾…", &SidebarViewController::chooseFolder);
    emptyOpenFileButton = place(emptyFileButtonLine, "開啟檔案…", &SidebarViewController::chooseFile);
}

void SidebarViewController::applyTheme(const SidebarColors& colors)
{
    if (!m_textView)
        return;
    m_textView->setColors(colors);
    rebuildContent();
}

bool SidebarViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as plain objects: while the view is being destroyed, events still
    // reach the filter, and it is no SidebarTextView any more.
    if (watched == m_filteredView && event->type() == QEvent::Resize) {
        layoutRows();
        if (!hasRoot() && contentMode == ContentMode::files
            && (std::abs(m_textView->width() - lastEmptyWidth) > 1 || std::abs(m_textView->height() - lastEmptyHeight) > 1))
            rebuildContent();
    }
    return QObject::eventFilter(watched, event);
}
