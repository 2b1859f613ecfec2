/*
 * Sorts a Qt pointing device into the kinds that InkController::admit tells apart.
 */
#include "ink/core/ink_device.h"

#include <QPointingDevice>

namespace hz::ink {

InkController::Device inkDeviceOf(const QPointingDevice* device, bool inverted) {
  if (!device) return InkController::Device::mouse;
  switch (device->type()) {
    case QInputDevice::DeviceType::Mouse: return InkController::Device::mouse;
    case QInputDevice::DeviceType::TouchScreen: return InkController::Device::touch;
    case QInputDevice::DeviceType::TouchPad: return InkController::Device::trackpad;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
      // Either sign is enough: a tip reported with `inverted` set counts as inverted, and so does
      // an eraser pointer without it.
      return inverted || device->pointerType() == QPointingDevice::PointerType::Eraser
                 ? InkController::Device::invertedStylus
                 : InkController::Device::stylus;
    // Types not listed, such as a puck, end up as `other`.
    default: break;
  }
  return InkController::Device::other;
}

}  // namespace hz::ink
