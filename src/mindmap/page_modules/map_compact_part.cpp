/*
 * Builds the page's compact chrome and registers the commands its buttons and its more menu run.
 * The chrome reads the page through callbacks, and signals from the selection, the canvas and the
 * document state refresh it. History changes inside an open batch only set a flag, which the
 * batch's end turns into one refresh. The chrome has to be built before commands can be bound to
 * it. The bookmark state is held here as well, and changing it may wait for an owner's answer.
 */
#include "mindmap/page_modules/map_compact_part.h"

#include "engine/command_registry.h"
#include "kit/ui/widget_style.h"
#include "mindmap/chrome/compact_chrome.h"
#include "mindmap/chrome_ui/compact_dock.h"
#include "mindmap/editor/selection_rules.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/page_modules/map_style_side.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "kit/ui/context_menu.h"

#include <QAbstractButton>
#include <QPointer>

#include <algorithm>

namespace hz::mindmap {

MapCompactPart::MapCompactPart(Context context)
    : page_(context.page), context_(std::move(context)), favorite_(context_.params.isFavorite) {
  connect(&page_.editing.batches(), &MapChangeBatches::ended, this, &MapCompactPart::batchEnded);
}

// The host callbacks look up the page's state each time they are called, so the chrome holds no
// copies that could go stale. They capture the page context by reference, which must therefore
// outlive the chrome.
MindMapCompactChrome* MapCompactPart::build() {
  const MapPageContext& p = page_;
  CompactChromeHost host;
  host.multiSelectMode = [&p] { return p.selection.multiSelectMode(); };
  host.selectedCount = [&p] { return static_cast<int>(p.selection.ids().size()); };
  host.target = [&p]() -> const RavelNode* {
    const QString id = p.target();
    return id.isEmpty() ? nullptr : p.document().findNode(id);
  };
  host.targetIsRoot = [&p] { return p.target() == p.document().rootNode.id; };
  host.typing = [&p] { return p.typing(); };
  host.finishTyping = [&p] {
    if (p.typing()) p.editing.finishEditing();
  };
  host.writable = [&p] { return p.writable(); };
  host.themeColor = [&p] { return p.themeColor(); };
  host.caption = [this](const QString& id) { return context_.ribbon.caption(id); };
  compact_ = new MindMapCompactChrome(std::move(host), &p.page());
  compact_->hide();
  // The chrome is the context object of this connection and the ones below, so Qt drops them when
  // it is destroyed.
  connect(&p.selection, &editing::SelectionOwner::selectionChanged, compact_, [this] {
    if (page_.selection.isEmpty()) compact_->selectionCleared();
    else compact_->refresh();
  });
  connect(&p.selection, &editing::SelectionOwner::multiSelectModeChanged, compact_, [this] { compact_->refresh(); });
  connect(p.canvas, &MindMapCanvas::editingChanged, compact_, [this] {
    if (page_.selection.editingId().isEmpty()) compact_->refresh();
    else compact_->editingStarted();
  });
  connect(&p.state, &EditorDocumentState::historyChanged, compact_, [this] {
    // Its buttons are made anew: a burst of steps makes them once, when it ends.
    if (page_.editing.batches().isOpen()) pending_ = true;
    else compact_->refresh();
  });
  connect(&p.state, &EditorDocumentState::documentReplaced, compact_, [this] { compact_->refresh(); });
  return compact_;
}

// Binds once. A call before the chrome is built leaves the flag unset, so a later call can still
// bind.
void MapCompactPart::showCommands(const engine::CommandScope& scope) {
  if (!compact_ || bound_) return;
  bound_ = true;
  compact_->setCommands(&scope.registry(), scope.id());
}

// The flag is cleared before the refresh, and a batch in which no history change arrived refreshes
// nothing.
void MapCompactPart::batchEnded() {
  if (std::exchange(pending_, false) && compact_) compact_->refresh();
}

void MapCompactPart::showMoreMenu(QAbstractButton* moreButton) {
  if (!moreButton) return;
  const QString primary = page_.selection.primaryId();
  // With nothing selected the entries name the root topic.
  const QString subject = primary.isEmpty() ? page_.document().rootNode.id : primary;
  QList<kit::ContextMenuItem> items;
  items << page_.commandsModule.entry(QStringLiteral("toggle_favorite"), subject,
                                      favorite_ ? QStringLiteral("移出书签栏") : QStringLiteral("加入书签栏"));
  for (const CompactMenuEntry& entry : compactMoreMenu()) items << page_.commandsModule.entry(entry.command, subject, entry.label);
  // Under the button, its right edge kept 12 from the window's.
  constexpr int kMenuWidth = 220;
  // The smaller of the two right edges wins. With the button ending at x 1190 and the window at
  // 1200, the limit is 1188, so the menu starts at 968.
  const QPoint corner = moreButton->mapToGlobal(QPoint(moreButton->width(), moreButton->height() + 6));
  QWidget* window = page_.page().window();
  const int right = std::min(corner.x(), window->mapToGlobal(QPoint(window->width() - 12, 0)).x());
  // The slot is what openMenu() reads to find the menu while it is shown.
  page_.commandsModule.menuSlot() = kit::showContextMenu(&page_.page(), items, QPoint(right - kMenuWidth, corner.y()));
}

void MapCompactPart::addCommands(engine::CommandScope&) {
  const MapPageContext& p = page_;
  auto writable = [&p] { return p.writable(); };
  auto onTopic = [&p, writable] { return writable() && !p.target().isEmpty() && !p.typing(); };
  auto add = [&p](const QString& id, const QString& label, std::function<bool()> enabled, std::function<void()> run,
                  std::function<bool()> checked = {}) {
    p.add(id, label, std::move(enabled), std::move(run), std::move(checked));
  };

  for (const TopicStyleAction& action : topicStyleActions()) {
    const TopicStyleAction a = action;
    add(a.command, a.label, onTopic, [&p, a] {
      // Read once before the edit, so the topic changed and the topic reported in the outcome are
      // the same.
      const QString target = p.target();
      p.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
        RavelNode* node = doc.findNode(target);
        // A tap that leaves the topic as it was records no step.
        if (!node || !applyTopicStyle(*node, a)) return EditOutcome::none();
        EditOutcome outcome = EditOutcome::changedWith();
        outcome.changedTopics = QSet<QString>{target};
        return outcome;
      });
      p.commandsChanged();
    }, [&p, a] {
      const RavelNode* node = p.canvas ? p.document().findNode(p.target()) : nullptr;
      return node && topicStyleActive(*node, a);
    });
  }
  // Selecting is no change of the document.
  add(QStringLiteral("select_siblings"), QStringLiteral("选同级"), [&p, writable] {
    return writable() && !p.selection.primaryId().isEmpty();
  }, [&p] {
    p.say(selectSiblingsMessage(selectSiblings(p.document(), p.selection)));
  });
  // Multi-selection ends on its last topic.
  add(QStringLiteral("finish_multi_select"), QStringLiteral("完成"), [&p, writable] {
    // Also enabled outside the mode when two or more topics are selected.
    return writable() && (p.selection.multiSelectMode() || p.selection.ids().size() >= 2);
  }, [&p] {
    // With A, B and C selected, only C remains. With one topic or none, just the mode ends and the
    // selection stays.
    p.selection.setMultiSelectMode(false);
    const QStringList ids = p.selection.ids();
    if (ids.size() >= 2) p.selection.set({ids.last()}, ids.last());
  });
  add(QStringLiteral("toggle_topic_editing"), QStringLiteral("编辑"), [&p, writable] {
    return writable() && !p.target().isEmpty();
  }, [this, &p] {
    if (p.typing()) p.editing.finishEditing();
    else context_.edits.startEditing(p.target());
  }, [&p] { return p.typing(); });

  // Asks only that the page is open, not that it is writable, since the bookmark is no edit of the
  // document.
  add(QStringLiteral("toggle_favorite"), QStringLiteral("书签"), [&p] { return p.open(); },
      [this] { page_.scope().spawn(toggleFavorite()); }, [this] { return favorite_; });

  // The colour scheme is a view choice: no undo step; the next save carries it.
  for (const CompactThemeScheme& scheme : compactThemeSchemes()) {
    const Argb argb = scheme.argb;
    // Without a custom colour the page theme's own colour is compared, so a scheme equal to it
    // shows as checked.
    add(scheme.command, scheme.label, writable, [this, argb] { context_.styleSide.setMapThemeColor(argb); },
        [this, argb] { return page_.document().customThemeColor.value_or(page_.pageTheme.rgba()) == argb; });
  }
}

// With an owner the bookmark changes only once the owner stored it; without one the page
// keeps it and says so.
base::Task<> MapCompactPart::toggleFavorite() {
  // Until the owner has answered, favorite_ keeps its old value, so a second tap in between asks
  // for the same state again.
  const bool wanted = !favorite_;
  if (!context_.params.onToggleFavorite) {
    favorite_ = wanted;
    page_.commandsChanged();
    page_.say(wanted ? QStringLiteral("已加入书签栏") : QStringLiteral("已移出书签栏"), kit::ToastKind::Success);
    co_return;
  }
  // The part may be destroyed while the coroutine is suspended, so self is tested before any
  // member is touched. A refused store leaves the bookmark as it was.
  QPointer<MapCompactPart> self(this);
  const bool stored = co_await context_.params.onToggleFavorite(wanted);
  if (!self || !stored) co_return;
  favorite_ = wanted;
  page_.commandsChanged();
}

}  // namespace hz::mindmap
