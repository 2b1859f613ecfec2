/*
 * Shows a node's text menu and carries out the chosen command as one coroutine.
 * showNodeTextContextMenu captures the selection, builds the entries and waits in
 * showTextMenuEntries, which fills a QMenu and returns the chosen command or nothing. Annotation,
 * assistant and flashcard commands then go to the request's callbacks, while the others run on the
 * controller and report back what to copy, show, refresh or focus. Since widgets can disappear
 * during the wait, the context and the controller are held in QPointers and tested again
 * afterwards.
 */
#include "mindmap/ui/node_text_context_menu.h"

#include "base/await.h"
#include "kit/ui/app_toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace hz::mindmap {

namespace {

// The menu deletes itself on close, and the QPointer then turns null by itself.
QPointer<QMenu> gOpenMenu;

QIcon swatchIcon(QRgb color) {
  QPixmap pm(14, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(color));
  p.drawRoundedRect(QRectF(1, 1, 12, 12), 3, 3);
  return QIcon(pm);
}

QIcon dotIcon(QRgb color) {
  QPixmap pm(14, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(color));
  p.drawEllipse(QRectF(3, 3, 8, 8));
  return QIcon(pm);
}

// Recurses for submenus, with all levels writing to the same shared result. An entry with children
// only opens its submenu: its own command is not connected.
void addEntries(QMenu* menu, const std::vector<TextMenuEntry>& entries,
                const std::shared_ptr<std::optional<TextMenuCommand>>& chosen) {
  for (const TextMenuEntry& e : entries) {
    if (e.divider) {
      menu->addSeparator();
      continue;
    }
    if (!e.children.empty()) {
      QMenu* sub = menu->addMenu(e.label);
      sub->setEnabled(e.enabled);
      addEntries(sub, e.children, chosen);
      continue;
    }
    // QMenu draws the text after a tab in its shortcut column, so "Copy" with "Ctrl+C" becomes
    // "Copy\tCtrl+C". This only displays the keys and binds none.
    QAction* a = menu->addAction(e.shortcut.isEmpty() ? e.label : e.label + QLatin1Char('\t') + e.shortcut);
    a->setEnabled(e.enabled);
    if (e.swatch) a->setIcon(swatchIcon(*e.swatch));
    else if (e.iconColor) a->setIcon(dotIcon(*e.iconColor));
    if (e.destructive) {
      QFont f = a->font();
      f.setBold(true);
      a->setFont(f);
    }
    const TextMenuCommand command = e.command;
    QObject::connect(a, &QAction::triggered, menu, [chosen, command] { *chosen = command; });
  }
}

}  // namespace

QMenu* openTextMenu() { return gOpenMenu.data(); }

base::Task<std::optional<TextMenuCommand>> showTextMenuEntries(QPointer<QWidget> context, QPoint globalPos,
                                                               std::vector<TextMenuEntry> entries) {
  if (!context) co_return std::nullopt;
  // Shared with the action handlers, so the result stays readable after the menu has deleted
  // itself.
  auto chosen = std::make_shared<std::optional<TextMenuCommand>>();
  QPointer<QMenu> menu = new QMenu(context);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  addEntries(menu, entries, chosen);
  gOpenMenu = menu;
  menu->popup(globalPos);
  // popup() returns at once, so the wait happens here. A menu that did not show would send no
  // aboutToHide, and waiting for it could hang.
  if (menu->isVisible()) co_await base::nextSignal(menu.data(), &QMenu::aboutToHide);
  // A chosen action reports itself right after the menu hid.
  co_await base::sleepFor(std::chrono::milliseconds(0));
  co_return *chosen;
}

base::Task<> showNodeTextContextMenu(QPointer<QWidget> context, QPoint globalPos, NodeTextMenuRequest request) {
  if (!request.controller) co_return;
  QPointer<richtext::MarkdownColorTextEditingController> controller(request.controller);
  // Taken before the menu opens, so the command works on the selection as it was at the click.
  const TextMenuCapture capture = captureTextMenuSelection(controller->text(), controller->selection());
  if (request.setMenuOpen) request.setMenuOpen(true);
  std::vector<TextMenuEntry> entries = buildNodeTextMenu(capture, request.canMakeFlashcards);
  const std::optional<TextMenuCommand> command = co_await showTextMenuEntries(context, globalPos, std::move(entries));
  // Comes before the early return below, so a dismissed menu also resets the open flag.
  if (request.setMenuOpen) request.setMenuOpen(false);
  if (!command || !controller || !context) co_return;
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
  // Read only for the two paste commands, and after the menu has closed; for the others it stays
  // empty.
  std::optional<QString> clipboard;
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
