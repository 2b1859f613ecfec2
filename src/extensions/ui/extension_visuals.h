#pragma once

// The extension centre's shared looks: each kind's accent colour and glyph, the card and the
// icon tile in that accent.
#include "extensions/core/extension_item.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace hz::extensions {

QColor accentOf(ExtensionCategory category);
QString glyphOf(ExtensionCategory category);
QString kindLabel(ExtensionCategory category);
bool isOwnItem(const ExtensionItem& item);
bool isVerified(const ExtensionItem& item);
QLabel* extensionLabel(const QString& text, int px, bool bold, QWidget* parent, const char* name = nullptr);
QLabel* extensionCaption(const QString& text, int px, QWidget* parent, const char* name = nullptr);

// A card in the theme's card colour, its border tinted with the item's accent; a tap on it
// (not on one of its buttons) runs `onTap`.
class AccentCard : public QWidget {
 public:
  AccentCard(QColor accent, QWidget* parent, std::function<void()> onTap = {});

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QColor accent_;
  std::function<void()> onTap_;
};

// The item's kind as a tile in its accent colour.
class IconTile : public QWidget {
 public:
  IconTile(QColor accent, QString glyph, int side, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor accent_;
  QString glyph_;
};

}  // namespace hz::extensions
