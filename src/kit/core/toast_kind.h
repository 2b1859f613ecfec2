#pragma once

namespace hz::kit {

// What a floating toast reports; it picks the toast's icon, accent and time on screen.
enum class ToastKind { Normal, Success, Error, Warning };

}  // namespace hz::kit
