#pragma once

#include "kit/core/kit_style.h"

#include <QLabel>

namespace hz::richtext {

// The kit's text colours by role.
enum class TextRole { Text, Secondary, Caption, Faint, OnPrimary };
QColor textColor(const kit::KitStyle& s, TextRole role);

// A label in a kit font whose colour follows the theme of the window it ends up in (dialog
// content is built before it has a parent, that is, before it knows its theme).
class ThemedLabel : public QLabel {
  Q_OBJECT
 public:
  ThemedLabel(const QString& text, const kit::FontSpec& font, TextRole role, QWidget* parent = nullptr);
  void setRole(TextRole role);

 protected:
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void recolour();
  TextRole role_;
};

}  // namespace hz::richtext
