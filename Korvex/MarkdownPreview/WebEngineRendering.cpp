#include "WebEngineRendering.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRegularExpression>

namespace WebEngineRendering {

namespace {

// The renderer of the context every preview pane shares; empty when there is
// no OpenGL (the engine then turns its GPU path off itself).
QString sharedRenderer()
{
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!shared || !shared->isValid())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(shared->format());
    surface.create();
    QOpenGLContext probe;
    probe.setShareContext(shared);
    probe.setFormat(shared->format());
    if (!surface.isValid() || !probe.create() || !probe.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(probe.functions()->glGetString(GL_RENDERER));
    QString renderer = name ? QString::fromLatin1(name) : QString();
    probe.doneCurrent();
    return renderer;
}

} // namespace

bool isSoftwareRenderer(const QString& renderer)
{
    static const QRegularExpression software(QStringLiteral("llvmpipe|softpipe|swrast|software rasterizer|swiftshader"),
                                             QRegularExpression::CaseInsensitiveOption);
    return software.match(renderer).hasMatch();
}

QString chooseForThisProcess()
{
    const QString renderer = sharedRenderer();
    if (isSoftwareRenderer(renderer) && !qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    return renderer;
}

} // namespace WebEngineRendering
