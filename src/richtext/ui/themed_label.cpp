/*
 * Keeps a label's text colour in step with the kit style that applies to the widget. The colour is
 * looked up again on construction, on a role change, on a new parent and on each show.
 */
#include "richtext/ui/themed_label.h"

#include "kit/ui/widget_style.h"

#include <QEvent>

namespace hz::richtext {

QColor textColor(const kit::KitStyle& s, TextRole role) {
  switch (role) {
    case TextRole::Text: return s.colors.text;
    case TextRole::Secondary: return s.colors.textSecondary;
    case TextRole::Caption: return s.colors.textCaption;
    case TextRole::Faint: return s.colors.textFaint;
    case TextRole::OnPrimary: return s.colors.onPrimary;
  }
  return s.colors.text;
}

ThemedLabel::ThemedLabel(const QString& text, const kit::FontSpec& font, TextRole role, QWidget* parent)
    : QLabel(text, parent), role_(role) {
  // Shown as written: user and file text is never taken for markup.
  setTextFormat(Qt::PlainText);
  setFont(kit::kitFont(font));
  setTextInteractionFlags(Qt::NoTextInteraction);
  recolour();
}

void ThemedLabel::setRole(TextRole role) {
  role_ = role;
  recolour();
}

void ThemedLabel::recolour() {
  const QColor c = textColor(kit::styleFor(this), role_);
  // Leaves the palette alone when the colour already matches, so repeated shows do not restyle the
  // label.
  if (palette().color(QPalette::WindowText) != c) kit::setTextColor(this, c);
}

void ThemedLabel::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  if (e->type() == QEvent::ParentChange) recolour();
}

void ThemedLabel::showEvent(QShowEvent* e) {
  // Qt sends ParentChange just to the widget that is moved. When an ancestor is put into a window
  // instead, this is where the label catches up.
  recolour();
  QLabel::showEvent(e);
}

}  // namespace hz::richtext

#include "moc_themed_label.cpp"
