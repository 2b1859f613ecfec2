#include "ink/core/ink_device.h"

#include <QPointingDevice>

#include <gtest/gtest.h>

namespace hz::ink {
namespace {

using Device = InkController::Device;
using Type = QInputDevice::DeviceType;
using Pointer = QPointingDevice::PointerType;

// What the ink tools see of each kind of device: a pen's eraser end and an inverted pen erase,
// a touch screen and a touch pad stay apart from the mouse.
TEST(InkDevice, EachKindOfDeviceIsToldApart) {
  struct Case {
    const char* name;
    Type type;
    Pointer pointer;
    bool inverted;
    Device expected;
  };
  const Case cases[] = {
      {"mouse", Type::Mouse, Pointer::Generic, false, Device::mouse},
      {"touch screen", Type::TouchScreen, Pointer::Finger, false, Device::touch},
      {"touch pad", Type::TouchPad, Pointer::Finger, false, Device::trackpad},
      {"pen tip", Type::Stylus, Pointer::Pen, false, Device::stylus},
      {"pen eraser end", Type::Stylus, Pointer::Eraser, false, Device::invertedStylus},
      {"pen held inverted", Type::Stylus, Pointer::Pen, true, Device::invertedStylus},
      {"airbrush", Type::Airbrush, Pointer::Pen, false, Device::stylus},
      {"airbrush eraser end", Type::Airbrush, Pointer::Eraser, false, Device::invertedStylus},
      {"puck", Type::Puck, Pointer::Cursor, false, Device::other},
      {"keyboard", Type::Keyboard, Pointer::Unknown, false, Device::other},
  };
  for (const Case& c : cases) {
    const QPointingDevice device(QString::fromLatin1(c.name), 1, c.type, c.pointer, QInputDevice::Capability::Position, 1, 1);
    EXPECT_EQ(inkDeviceOf(&device, c.inverted), c.expected) << c.name;
  }
}

TEST(InkDevice, NoDeviceIsTheMouse) {
  EXPECT_EQ(inkDeviceOf(nullptr), Device::mouse);
  EXPECT_EQ(inkDeviceOf(nullptr, true), Device::mouse);
}

}  // namespace
}  // namespace hz::ink
