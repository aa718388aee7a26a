#pragma once

#include <QString>

// How the preview's web engine draws. The engine's own GPU path shows a blank
// page where OpenGL is only a software rasterizer (X servers without a GPU:
// Xvfb, VNC, many virtual machines); its software path shows the page there.
namespace WebEngineRendering {

// Whether an OpenGL renderer name is one of Mesa's or Chromium's software
// rasterizers.
bool isSoftwareRenderer(const QString& renderer);

// Chooses the engine's drawing path for this process: where OpenGL has no
// hardware renderer, the engine draws in software (--disable-gpu). Call after
// the application object exists and before the first preview pane; flags the
// user set in QTWEBENGINE_CHROMIUM_FLAGS are left as they are. Returns the
// renderer it saw (empty without OpenGL).
QString chooseForThisProcess();

} // namespace WebEngineRendering
