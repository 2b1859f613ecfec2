#pragma once

#include <QString>

#include <functional>

namespace hz::test {

// The temporary home of this test process (HOME and XDG_* point into it).
QString testHome();

// Runs the event loop until `pred` holds or `timeoutMs` passes; returns pred().
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

}  // namespace hz::test
