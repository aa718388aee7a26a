#include "CompareSymbol.h"

#include <Platform/Foundation/Bundle.h>

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace CompareSymbol {

namespace {

// The files are small and few; each is read once (an empty entry remembers a
// missing one). Main thread only, like the views that ask.
const QByteArray& source(const QString& name)
{
    static QHash<QString, QByteArray> cache;
    auto it = cache.constFind(name);
    if (it == cache.constEnd()) {
        QByteArray bytes;
        if (const auto path = Platform::Bundle::pathForResource(name, QStringLiteral("svg"),
                                                                QStringLiteral("icons/compare"))) {
            QFile file(*path);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
        }
        it = cache.insert(name, bytes);
    }
    return *it;
}

} // namespace

bool exists(const QString& name)
{
    const QByteArray& bytes = source(name);
    return !bytes.isEmpty() && QSvgRenderer(bytes).isValid();
}

QPixmap pixmap(const QString& name, const QColor& tint, QSize size, qreal devicePixelRatio)
{
    QByteArray bytes = source(name);
    if (bytes.isEmpty() || size.isEmpty())
        return {};
    // SVG colours carry no alpha; the tint's alpha becomes the painter's opacity.
    bytes.replace("currentColor", tint.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid())
        return {};
    QPixmap image(size * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(tint.alphaF());
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace CompareSymbol
