// The editor page's compact chrome for a narrow window (the bottom toolbars and the docked
// panel) and the few commands only it starts: whole-topic styles, selecting the siblings,
// leaving multi-selection and starting or ending the typing of a topic.
#include "engine/command_registry.h"
#include "kit/ui/widget_style.h"
#include "mindmap/chrome/compact_chrome.h"
#include "mindmap/chrome_ui/compact_dock.h"
#include "mindmap/editor/editor_selection.h"
#include "mindmap/editor_page/map_page_context.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "kit/ui/context_menu.h"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::mindmap {

// The chrome gets no pointer to the page's state: it asks through these callbacks, so each answer
// is worked out when it is asked for. The canvas must exist before this runs, because its signals
// are connected below. The commands come later, through setCommands at the end of
// buildCompactCommands.
void RavelMindMapEditor::buildCompactChrome(QVBoxLayout* column) {
  CompactChromeHost host;
  host.multiSelectMode = [this] { return selection_.multiSelectMode(); };
  host.selectedCount = [this] { return static_cast<int>(selection_.ids().size()); };
  host.target = [this]() -> const RavelNode* {
    const QString id = commandTarget();
    // Null stands both for no target and for an id the document no longer holds.
    return id.isEmpty() ? nullptr : document().findNode(id);
  };
  host.targetIsRoot = [this] { return commandTarget() == document().rootNode.id; };
  host.typing = [this] { return commandTyping(); };
  host.finishTyping = [this] {
    if (commandTyping()) finishEditing();
  };
  host.writable = [this] { return canvas_ && !awaitingPassword_ && !readOnly_; };
  host.themeColor = [this] { return context_->themeColor(); };
  host.caption = [this](const QString& id) { return chromeCaption(id); };
  compact_ = new MindMapCompactChrome(std::move(host), this);
  compact_->hide();
  column->addWidget(compact_);
  // With compact_ as the context object, each of these connections ends when the chrome is
  // destroyed.
  connect(&selection_, &editing::SelectionOwner::selectionChanged, compact_, [this] {
    if (selection_.isEmpty()) compact_->selectionCleared();
    else compact_->refresh();
  });
  connect(&selection_, &editing::SelectionOwner::multiSelectModeChanged, compact_, [this] { compact_->refresh(); });
  connect(canvas_, &MindMapCanvas::editingChanged, compact_, [this] {
    // The same signal reports the start and the end of typing; an empty editing id means it has
    // ended.
    if (selection_.editingId().isEmpty()) compact_->refresh();
    else compact_->editingStarted();
  });
  connect(&state_, &EditorDocumentState::historyChanged, compact_, [this] {
    // Its buttons are made anew: a burst of steps makes them once, when it ends.
    if (changeBatches_ > 0) compactPending_ = true;
    else compact_->refresh();
  });
  // A replaced document refreshes the chrome at once, even inside a batch of changes.
  connect(&state_, &EditorDocumentState::documentReplaced, compact_, [this] { compact_->refresh(); });
}

void RavelMindMapEditor::showCompactMoreMenu() {
  if (!moreButton_) return;
  const QString primary = selection_.primaryId();
  // With nothing selected the entries act on the root topic, so the menu always has a subject.
  const QString subject = primary.isEmpty() ? document().rootNode.id : primary;
  // An entry can be chosen after the page is gone, so each action checks this guarded pointer
  // first.
  QPointer<RavelMindMapEditor> self(this);
  QList<kit::ContextMenuItem> items;
  items << kit::ContextMenuItem::entry(favorite_ ? QStringLiteral("移出书签栏") : QStringLiteral("加入书签栏"), [self] {
    // The bookmark belongs to the map and not to a topic, so the command runs without a subject.
    // Its enabled test does not look at the subject either.
    if (self) self->runCommandOn(QStringLiteral("toggle_favorite"), {});
  }, commandEnabledOn(QStringLiteral("toggle_favorite"), subject));
  for (const CompactMenuEntry& entry : compactMoreMenu()) {
    const QString id = entry.command;
    items << kit::ContextMenuItem::entry(entry.label, [self, id, subject] {
      if (self) self->runCommandOn(id, subject);
    }, commandEnabledOn(id, subject));
  }
  // Under the button, its right edge kept 12 from the window's.
  constexpr int kMenuWidth = 220;
  const QPoint corner = moreButton_->mapToGlobal(QPoint(moreButton_->width(), moreButton_->height() + 6));
  // In a window 1000 wide at global x 0, a button ending at 995 gives min(995, 988) = 988, so the
  // menu starts at 988 - 220 = 768. A button ending at 600 keeps its own edge, and the menu starts
  // at 380.
  const int right = std::min(corner.x(), window()->mapToGlobal(QPoint(window()->width() - 12, 0)).x());
  menu_ = kit::showContextMenu(this, items, QPoint(right - kMenuWidth, corner.y()));
}

// Registers through addPageCommand, so the command scope must already exist. None of these
// commands brings a key of its own.
void RavelMindMapEditor::buildCompactCommands() {
  auto writable = [this] { return canvas_ && !awaitingPassword_ && !readOnly_; };
  auto onTopic = [this, writable] { return writable() && !commandTarget().isEmpty() && !commandTyping(); };
  auto add = [this](const QString& id, const QString& label, std::function<bool()> enabled, std::function<void()> run,
                    std::function<bool()> checked = {}) {
    addPageCommand(id, label, std::move(enabled), std::move(run), std::move(checked));
  };

  for (const TopicStyleAction& action : topicStyleActions()) {
    // The lambdas outlive the loop, so they hold their own copy of the action.
    const TopicStyleAction a = action;
    add(a.command, a.label, onTopic, [this, a] {
      // The target is read when the command runs and not when it is registered, so a subject set
      // by runCommandOn is respected.
      const QString target = commandTarget();
      applyEdit([&](MindMapDocument& doc, EditSelection&) {
        RavelNode* node = doc.findNode(target);
        // A tap that leaves the topic as it was records no step.
        if (!node || !applyTopicStyle(*node, a)) return EditOutcome::none();
        EditOutcome outcome = EditOutcome::changedWith();
        // Only this one topic is named as changed.
        outcome.changedTopics = QSet<QString>{target};
        return outcome;
      });
      // The check marks of the style commands depend on the topic's style, so listeners are told
      // to ask again.
      commandsChanged();
    }, [this, a] {
      // Without a canvas or a topic the style counts as not active.
      const RavelNode* node = canvas_ ? document().findNode(commandTarget()) : nullptr;
      return node && topicStyleActive(*node, a);
    });
  }
  // Selecting is no change of the document.
  add(QStringLiteral("select_siblings"), QStringLiteral("选同级"), [this, writable] {
    return writable() && !selection_.primaryId().isEmpty();
  }, [this] {
    // The choice is made on a copy. It is written back to the page only when siblings were really
    // selected; any other outcome leaves the selection alone and just shows its message.
    EditorSelection s = EditorSelection::of(selection_);
    const EditorSelection::Siblings siblings = s.selectSiblings(document());
    if (siblings.outcome == EditorSelection::SiblingOutcome::selected) {
      // The mode goes first, so whoever reacts to the new ids already reads the mode that belongs
      // to them.
      selection_.setMultiSelectMode(s.multiSelectMode());
      selection_.set(s.ids(), s.currentId());
    }
    toast(selectSiblingsMessage(siblings));
  });
  // Multi-selection ends on its last topic.
  add(QStringLiteral("finish_multi_select"), QStringLiteral("完成"), [this, writable] {
    // Two or more selected topics are enough even when the mode is off, since a multiple selection
    // can exist without it.
    return writable() && (selection_.multiSelectMode() || selection_.ids().size() >= 2);
  }, [this] {
    selection_.setMultiSelectMode(false);
    const QStringList ids = selection_.ids();
    // From A, B, C only C stays selected. A selection of one topic or none is left as it is.
    if (ids.size() >= 2) selection_.set({ids.last()}, ids.last());
  });
  add(QStringLiteral("toggle_topic_editing"), QStringLiteral("编辑"), [this, writable] {
    // Unlike onTopic this stays enabled while typing, because the same command has to end it.
    return writable() && !commandTarget().isEmpty();
  }, [this] {
    if (commandTyping()) finishEditing();
    else startEditing(commandTarget());
  }, [this] { return commandTyping(); });

  // A bookmark does not edit the map, so a read-only page allows it too.
  add(QStringLiteral("toggle_favorite"), QStringLiteral("书签"), [this] { return canvas_ && !awaitingPassword_; },
      [this] { scope_.spawn(toggleFavorite()); }, [this] { return favorite_; });

  // The colour scheme is a view choice: no undo step; the next save carries it.
  for (const CompactThemeScheme& scheme : compactThemeSchemes()) {
    const Argb argb = scheme.argb;
    // A map without a colour of its own is compared by the page's theme colour, so the scheme
    // equal to that one shows as checked.
    add(scheme.command, scheme.label, writable, [this, argb] { setMapThemeColor(argb); },
        [this, argb] { return document().customThemeColor.value_or(params_.themeColor.rgba()) == argb; });
  }

  if (compact_) compact_->setCommands(&commands_->registry(), commands_->id());
}

// With an owner the bookmark changes only once the owner stored it; without one the page
// keeps it and says so.
base::Task<> RavelMindMapEditor::toggleFavorite() {
  // The wanted state is fixed before the wait. Setting it afterwards, instead of flipping the flag
  // again, keeps the page equal to what the owner was asked to store.
  const bool wanted = !favorite_;
  if (!params_.onToggleFavorite) {
    favorite_ = wanted;
    commandsChanged();
    toast(wanted ? QStringLiteral("已加入书签栏") : QStringLiteral("已移出书签栏"), kit::ToastKind::Success);
    co_return;
  }
  QPointer<RavelMindMapEditor> self(this);
  const bool stored = co_await params_.onToggleFavorite(wanted);
  // The page may have been destroyed during the wait, so self is tested before any member is
  // touched. A refusal leaves the flag unchanged.
  if (!self || !stored) co_return;
  favorite_ = wanted;
  commandsChanged();
}

void RavelMindMapEditor::setMapThemeColor(Argb argb) {
  // An unset colour differs from every value, so picking the scheme that equals the page's default
  // still stores it in the map.
  if (readOnly_ || !canvas_ || document().customThemeColor == argb) return;
  document().customThemeColor = argb;
  canvas_->setTheme(kit::styleFor(this).colors.dark, argb);
  state_.changedOutsideHistory();
  updateChrome();
  commandsChanged();
}

}  // namespace hz::mindmap
