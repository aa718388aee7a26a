#pragma once

namespace Platform {

// How a file panel ended, with the desktop's values.
enum class ModalResponse { cancel = 0, ok = 1 };

} // namespace Platform
