#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace hz::engine { class CommandScope; }
namespace hz::ink {
class ApplePencilService;
class PencilRadialMenu;
}  // namespace hz::ink

namespace hz::pdf {

class PdfPageEditorCanvas;

// The pen's own gestures on the single-page editor, while it is shown: a double tap toggles
// the eraser; a squeeze (on this desktop a stylus pressed with its side button) opens the
// radial tool menu at the pen, or closes it; squeezes closer than 450 ms are one. The menu's
// items run the editor's commands.
class PdfPageEditorPencil : public QObject {
  Q_OBJECT
 public:
  static QString commandMenu() { return QStringLiteral("pdf_page_editor.pencil_menu"); }
  static QString commandColor() { return QStringLiteral("pdf_page_editor.pencil_color"); }

  // `page` is the editor (the menu stands over it), `nowMs` the clock of the squeeze rule,
  // `showTab` turns the ribbon to the tab of the tool an item arms.
  PdfPageEditorPencil(QWidget& page, PdfPageEditorCanvas& canvas, engine::CommandScope& commands,
                      ink::ApplePencilService* pencil, std::function<qint64()> nowMs = {},
                      std::function<void(int)> showTab = {});
  ~PdfPageEditorPencil() override;

  void onDoubleTap();
  void onSqueeze(const QVariantMap& data);
  // The open menu, or null.
  ink::PencilRadialMenu* menu() const;
  std::optional<QPointF> menuPosition() const { return position_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void toggleMenu(QPointF at);
  void closeMenu();

  QWidget& page_;
  PdfPageEditorCanvas& canvas_;
  engine::CommandScope& commands_;
  QPointer<ink::ApplePencilService> pencil_;
  std::function<qint64()> now_;
  std::function<void(int)> showTab_;
  qint64 lastSqueezeAt_ = 0;  // the epoch: the first squeeze is always taken
  std::optional<QPointF> position_;
  QPointer<ink::PencilRadialMenu> menu_;
  quint32 pendingColor_ = 0xFF000000;
};

}  // namespace hz::pdf
