#include "TablerIcon.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace TablerIcon {

namespace {

QString resourcePath(const QString& name)
{
    const QString folder = name.startsWith(QLatin1String("filled/")) ? QStringLiteral("filled") : QStringLiteral("outline");
    const QString file = name.section(QLatin1Char('/'), -1);
    return QStringLiteral(":/korvex/tabler/%1/%2.svg").arg(folder, file);
}

} // namespace

bool exists(const QString& name) { return QFile::exists(resourcePath(name)); }

QPixmap image(const QString& name, int pointSize, const QColor& tint, qreal devicePixelRatio)
{
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid() || pointSize <= 0)
        return {};
    const int side = qRound(pointSize * devicePixelRatio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, side, side));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace TablerIcon
