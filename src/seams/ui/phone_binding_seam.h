#pragma once

// Binding the account's mobile number. Provided by the accounts area.
#include "base/task.h"

class QWidget;

namespace hz::seams {

class PhoneBindingSeam {
 public:
  virtual ~PhoneBindingSeam() = default;
  virtual bool isPhoneBound() = 0;
  virtual base::Task<bool> shouldPromptBindPhone() = 0;
  // Shows the binding dialog above `parent`; true when a number was bound.
  virtual base::Task<bool> show(QWidget* parent) = 0;
};

}  // namespace hz::seams
