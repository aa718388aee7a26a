#pragma once

#include <QLabel>

// The one-line status of the find-in-files window: progress rewrites it many
// times a second. Its width follows the window and its height is fixed, so its
// size hints answer without laying its text out: each new text then costs the
// window's layout nothing beyond a pass over sizes it already knows. (A label
// whose text can be selected lays out a whole text document for every hint.)
class FindInFilesStatusLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int height = 18;

    explicit FindInFilesStatusLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
