/*
 * Answers both size hints with zero width and the fixed height, leaving the width to the layout.
 */
#include "FindInFilesStatusLabel.h"

FindInFilesStatusLabel::FindInFilesStatusLabel(QWidget* parent)
    : QLabel(parent)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize FindInFilesStatusLabel::sizeHint() const
{
    return {0, height};
}

QSize FindInFilesStatusLabel::minimumSizeHint() const
{
    return {0, height};
}
