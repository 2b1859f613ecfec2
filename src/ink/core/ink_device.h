#pragma once

#include "ink/core/ink_controller.h"

class QPointingDevice;

namespace hz::ink {

// The kind of device a pointer event comes from, as the ink tools tell them apart: a pen's
// eraser end (or an inverted pen) is not its tip. No device is the mouse.
InkController::Device inkDeviceOf(const QPointingDevice* device, bool inverted = false);

}  // namespace hz::ink
