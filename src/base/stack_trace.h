#pragma once

#include <QStringList>

namespace hz::base {

// The current call stack, one line per frame, innermost first:
// "#03 App/hz::engine::Engine::start() +0x1a". The part before "/" is the module's
// name without "lib" and ".so", so frames of the application's own library carry
// the prefix "App/".
QStringList captureStackTrace(int skipFrames = 0);

// The stack captured when the most recent exception of this thread was thrown
// (empty when the thrower was outside the application's code).
QStringList lastThrowStackTrace();

}  // namespace hz::base
