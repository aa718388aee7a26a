#pragma once

#include <functional>

class QKeyEvent;

namespace Platform {

// The keys of a results list: Return and keypad Enter run `activate`, Escape runs
// `escape`; such a key is consumed even when its closure is not set. Answers
// false for every other key, which the list handles as usual.
bool handleListActivationKey(QKeyEvent* event, const std::function<void()>& activate,
                             const std::function<void()>& escape);

} // namespace Platform
