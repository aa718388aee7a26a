#include "FindPanelController.h"

#include <Platform/Text/TextView.h>

FindPanelController::FindPanelController(Platform::TextView* textView)
    : m_textView(textView)
{
}

void FindPanelController::goToLine(qsizetype line)
{
    if (!m_textView || line < 1)
        return;
    const auto& storage = m_textView->textStorage();
    if (!storage || line > storage->lineCount())
        return;
    const Platform::TextRange range = storage->lineRange(line - 1);
    m_textView->setSelectedRange(Platform::TextRange{range.location, 0});
    m_textView->scrollRangeToVisible(range);
}
