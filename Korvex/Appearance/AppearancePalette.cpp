#include "AppearancePalette.h"

QPalette fusionPalette(bool dark)
{
    const QColor window = dark ? QColor(50, 50, 50) : QColor(239, 239, 239);
    const QColor windowText = dark ? QColor(240, 240, 240) : QColor(Qt::black);
    const QColor base = dark ? window.darker(140) : QColor(Qt::white);
    const QColor light = window.lighter(150);
    const QColor mid = window.darker(130);
    const QColor shade = window.darker(150);
    const QColor shadow = shade.darker(135);
    const QColor highlight(48, 140, 198);
    const QColor disabledText = dark ? QColor(130, 130, 130) : QColor(190, 190, 190);
    QColor placeholder = windowText;
    placeholder.setAlpha(128);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, windowText);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, dark ? base.lighter(115) : window);
    palette.setColor(QPalette::ToolTipBase, dark ? window.lighter(120) : QColor(255, 255, 220));
    palette.setColor(QPalette::ToolTipText, windowText);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    palette.setColor(QPalette::Text, windowText);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, windowText);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Light, light);
    palette.setColor(QPalette::Midlight, mid.lighter(110));
    palette.setColor(QPalette::Mid, mid);
    palette.setColor(QPalette::Dark, shade);
    palette.setColor(QPalette::Shadow, shadow);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, dark ? windowText : QColor(Qt::white));
    palette.setColor(QPalette::Link, dark ? QColor(90, 170, 240) : QColor(0, 102, 204));
    palette.setColor(QPalette::LinkVisited, dark ? QColor(180, 140, 240) : QColor(100, 60, 160));
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    return palette;
}

bool paletteIsDark(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}
