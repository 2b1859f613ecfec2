#include "kit/core/shortcut_text.h"

#include <QStringList>

namespace hz::kit {

namespace {

QString comboText(QKeyCombination combo) {
  Qt::KeyboardModifiers mods = combo.keyboardModifiers();
  Qt::Key key = combo.key();
  // X11 turns Shift+Tab into Backtab; the user pressed Shift and Tab.
  if (key == Qt::Key_Backtab) {
    key = Qt::Key_Tab;
    mods |= Qt::ShiftModifier;
  }
  QStringList parts;
  if (mods & Qt::ControlModifier) parts << QStringLiteral("Ctrl");
  if (mods & Qt::AltModifier) parts << QStringLiteral("Alt");
  if (mods & Qt::ShiftModifier) parts << QStringLiteral("Shift");
  if (mods & Qt::MetaModifier) parts << QStringLiteral("Super");
  // Written out as the keys' caps and desktop menus name them, not Qt's short forms.
  switch (key) {
    case Qt::Key_Delete: parts << QStringLiteral("Delete"); break;
    case Qt::Key_Insert: parts << QStringLiteral("Insert"); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: parts << QStringLiteral("Enter"); break;
    default: parts << QKeySequence(QKeyCombination(Qt::NoModifier, key)).toString(QKeySequence::PortableText);
  }
  return parts.join(QLatin1Char('+'));
}

}  // namespace

QString shortcutText(const QKeySequence& keys) {
  QStringList steps;
  for (int i = 0; i < keys.count(); ++i) steps << comboText(keys[i]);
  return steps.join(QStringLiteral(", "));
}

QString withShortcut(const QString& label, const QKeySequence& keys) {
  return label + QStringLiteral(" (") + shortcutText(keys) + QLatin1Char(')');
}

QKeySequence fullScreenShortcut() { return QKeySequence(Qt::Key_F11); }

}  // namespace hz::kit
