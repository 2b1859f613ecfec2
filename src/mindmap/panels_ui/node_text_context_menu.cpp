/*
 * Shows text-menu entries through the shared context menu, then runs the chosen command on a
 * rich-text controller or hands it to a callback of the request. The selection is captured before
 * the menu opens, the entries are built from that capture, and the coroutine waits until the menu
 * closes. Taps write into a shared slot that is read after the wait, so a dismissed menu yields an
 * empty result.
 */
#include "mindmap/panels_ui/node_text_context_menu.h"

#include "base/await.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/context_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace hz::mindmap {

namespace {

// Goes back to null by itself when the menu is destroyed, so no close path has to clear it; a
// later opening overwrites it.
QPointer<kit::ContextMenu> gOpenMenu;

// The menu tints its icons with the entry's icon colour: shapes are drawn in black.
QIcon swatchIcon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRoundedRect(QRectF(3, 3, 26, 26), 7, 7);
  return QIcon(pm);
}

QIcon dotIcon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawEllipse(QRectF(8, 8, 16, 16));
  return QIcon(pm);
}

// Recurses into children with the same slot, so a choice at any depth lands in one place. An entry
// with children gets no tap handler, so its own command is not reported.
QList<kit::ContextMenuItem> toItems(const std::vector<TextMenuEntry>& entries,
                               const std::shared_ptr<std::optional<TextMenuCommand>>& chosen) {
  QList<kit::ContextMenuItem> items;
  for (const TextMenuEntry& e : entries) {
    if (e.divider) {
      items.append(kit::ContextMenuItem::divider());
      continue;
    }
    kit::ContextMenuItem item;
    item.label = e.label;
    if (!e.shortcut.isEmpty()) item.shortcut = e.shortcut;
    item.enabled = e.enabled;
    dressTextMenuItem(item, e);
    if (!e.children.empty()) {
      item.submenu = toItems(e.children, chosen);
    } else {
      const TextMenuCommand command = e.command;
      item.onTap = [chosen, command] { *chosen = command; };
    }
    items.append(item);
  }
  return items;
}

}  // namespace

// The swatch wins when an entry has both colours; with neither, the icon is left as it was.
void dressTextMenuItem(kit::ContextMenuItem& item, const TextMenuEntry& e) {
  item.isDestructive = e.destructive;
  if (e.swatch) {
    item.icon = swatchIcon();
    item.iconColor = QColor::fromRgba(*e.swatch);
  } else if (e.iconColor) {
    item.icon = dotIcon();
    item.iconColor = QColor::fromRgba(*e.iconColor);
  }
}

kit::ContextMenu* openTextMenu() { return gOpenMenu.data(); }

base::Task<std::optional<TextMenuCommand>> showTextMenuEntries(QPointer<QWidget> context, QPoint globalPos,
                                                               std::vector<TextMenuEntry> entries) {
  if (!context) co_return std::nullopt;
  auto chosen = std::make_shared<std::optional<TextMenuCommand>>();
  kit::ContextMenu* menu = kit::showContextMenu(context, toItems(entries, chosen), globalPos);
  gOpenMenu = menu;
  // The chosen entry reports itself as the menu starts to close; the result comes after.
  co_await menu->result();
  co_return *chosen;
}

base::Task<> showNodeTextContextMenu(QPointer<QWidget> context, QPoint globalPos, NodeTextMenuRequest request) {
  if (!request.controller) co_return;
  // The controller can be destroyed while the menu is open, so this guard is tested after the
  // wait, before the controller is used again.
  QPointer<richtext::MarkdownColorTextEditingController> controller(request.controller);
  const TextMenuCapture capture = captureTextMenuSelection(controller->text(), controller->selection());
  if (request.setMenuOpen) request.setMenuOpen(true);
  std::vector<TextMenuEntry> entries = buildNodeTextMenu(capture, request.canMakeFlashcards);
  const std::optional<TextMenuCommand> command = co_await showTextMenuEntries(context, globalPos, std::move(entries));
  // Comes before the early return so that a dismissed menu or a lost controller still ends the
  // true sent above.
  if (request.setMenuOpen) request.setMenuOpen(false);
  if (!command || !controller || !context) co_return;
  // These three actions go to the request's callbacks and return, so they skip the edit, toast and
  // focus steps below.
  switch (command->action) {
    case TextMenuAction::annotation:
      if (request.addAnnotation) request.addAnnotation(command->annotationKind, command->asTable);
      co_return;
    case TextMenuAction::aiExplain:
      if (request.openAssistant && !capture.selectedText.isEmpty()) request.openAssistant(aiExplainPrompt(capture.selectedText));
      co_return;
    case TextMenuAction::flashcards:
      if (request.generateFlashcards && !capture.selectedText.isEmpty()) request.generateFlashcards();
      co_return;
    default: break;
  }
  std::optional<QString> clipboard;
  // Read after the choice, so the command receives what the clipboard holds once the menu has
  // closed.
  if (command->action == TextMenuAction::paste || command->action == TextMenuAction::pastePlain) {
    clipboard = QGuiApplication::clipboard()->text();
  }
  const TextMenuEffect fx = runTextMenuCommand(*controller, capture, *command, clipboard);
  if (fx.clipboardText) QGuiApplication::clipboard()->setText(*fx.clipboardText);
  if (fx.toast) kit::AppToast::show(context, *fx.toast);
  if (fx.textChanged && request.afterEdit) request.afterEdit();
  if ((fx.textChanged || fx.refocus) && request.focus) request.focus->setFocus();
}

}  // namespace hz::mindmap
