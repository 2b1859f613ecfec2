/*
 * Holds one workflow document being edited and turns each user action into a change of `doc_`. A
 * lasting edit goes through `record`, which stores a full snapshot in `history_`; undo and redo
 * put such a snapshot back through `show`. Dragging is the exception: `moveBy` changes the
 * document at once, and `endMove` later records the whole drag as one step, so edits call
 * `endMove` before they touch the document. The pending link, the drag and the clipboard live
 * outside the document and are not part of a snapshot. Many actions return a message for the user,
 * and `revision_` rises when the document changes.
 */
#include "automation/core/automation_graph.h"

#include "extensions/core/extension_manager.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <deque>
#include <map>

namespace hz::automation {

using extensions::ExtensionItem;
using Kind = GraphMessage::Kind;

namespace {

GraphMessage note(Kind kind, QString text) { return GraphMessage{kind, std::move(text)}; }

QString bracketed(const QString& name) { return QStringLiteral("「") + name + QStringLiteral("」"); }

}  // namespace

// An empty clock is replaced by the system time, because `newNodeId` calls `now_` without checking
// it. Passing a clock makes the generated ids predictable.
AutomationGraph::AutomationGraph(Clock nowMillis) : now_(std::move(nowMillis)) {
  if (!now_) now_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// The starter flow for an item without blocks. The ids are fixed because `defaultConnections`
// refers to them by name; generated ids have digits after "node_", so they cannot clash with
// these.
std::vector<WorkflowNode> AutomationGraph::defaultNodes() {
  WorkflowNode trigger;
  trigger.id = QStringLiteral("node_trigger");
  trigger.type = QStringLiteral("trigger_schedule");
  trigger.name = QStringLiteral("定时时间触发器");
  trigger.description = QStringLiteral("每天 20:30 自动执行");
  trigger.category = WorkflowNodeCategory::trigger;
  trigger.params = Json{{"time", "20:30"}, {"repeat", "daily"}};
  trigger.x = 80;
  trigger.y = 160;
  WorkflowNode learning;
  learning.id = QStringLiteral("node_learning");
  learning.type = QStringLiteral("learning_flashcard");
  learning.name = QStringLiteral("闪卡复习");
  learning.description = QStringLiteral("抽取 6 张到期卡片");
  learning.category = WorkflowNodeCategory::learning;
  learning.params = Json{{"subject", "全部科目"}, {"count", 6}, {"strategy", "sm2_due"}};
  learning.x = 360;
  learning.y = 160;
  return {trigger, learning};
}

std::vector<WorkflowConnection> AutomationGraph::defaultConnections() {
  return {WorkflowConnection{QStringLiteral("node_trigger"), QStringLiteral("node_learning")}};
}

namespace {

// Converts a stored item into an editable document.
AutomationDocument documentOf(const ExtensionItem& item) {
  AutomationDocument d;
  d.workflowId = item.id;
  d.workflowName = item.name;
  d.workflowDesc = item.summary;
  d.isOfficialTemplate = item.isOfficial;
  // An official item is its own origin. A user's item carries the origin in its local config,
  // where `itemToSave` put it; an absent or null entry leaves `basedOn` unset.
  if (item.isOfficial) {
    d.basedOn = item.id;
  } else if (auto it = item.localConfig.find("basedOn"); it != item.localConfig.end() && !it->is_null()) {
    d.basedOn = base::jsonValueText(*it);
  }
  // A definition with no blocks is treated like a missing one, so a workflow saved empty opens
  // with the starter blocks.
  if (!item.workflowDefinition || item.workflowDefinition->nodes.empty()) {
    d.nodes = AutomationGraph::defaultNodes();
    d.connections = AutomationGraph::defaultConnections();
  } else {
    d.nodes = item.workflowDefinition->nodes;
    d.connections = item.workflowDefinition->connections;
  }
  return d;
}

}  // namespace

// Replaces the document and its history together. An unfinished drag is simply forgotten here,
// since the history it would be recorded in is discarded as well.
void AutomationGraph::open(const ExtensionItem& item) {
  doc_ = documentOf(item);
  linkSource_.reset();
  moving_.reset();
  history_.reset(std::make_shared<const AutomationDocument>(doc_), true);
  ++revision_;
}

// Unlike `open`, this keeps the history and adds a step, so the user can undo back to the previous
// workflow. The drag has to be ended before `doc_` is replaced, while its block can still be
// found.
GraphMessage AutomationGraph::loadTemplate(const ExtensionItem& item) {
  endMove();
  doc_ = documentOf(item);
  linkSource_.reset();
  record(QStringLiteral("载入模板") + bracketed(item.name));
  return note(Kind::success, QStringLiteral("已载入模板：") + item.name);
}

// Builds the user's own version of the document. Call it before `markSaved`, which clears the
// template flag that the choice of id depends on.
ExtensionItem AutomationGraph::itemToSave() const {
  WorkflowDefinition definition;
  definition.targetScope = doc_.workflowDesc;
  definition.nodes = doc_.nodes;
  definition.connections = doc_.connections;
  ExtensionItem item;
  // An official template is stored under a separate user-copy id, so the saved item does not take
  // the template's id. A document that is already the user's keeps its id and is saved over
  // itself.
  item.id = doc_.isOfficialTemplate ? extensions::ExtensionManager::userCopyIdOf(doc_.workflowId) : doc_.workflowId;
  item.name = doc_.workflowName;
  item.category = extensions::ExtensionCategory::automation;
  item.version = QStringLiteral("1.0.0");
  item.minAppVersion = QStringLiteral("1.0.0");
  item.author = QStringLiteral("我的自建");
  item.summary = doc_.workflowDesc.isEmpty() ? QStringLiteral("自定义医学自动化流") : doc_.workflowDesc;
  item.iconName = QStringLiteral("extension");
  item.source = extensions::ExtensionSource::userCustom;
  item.isOfficial = false;
  item.isBuiltin = false;
  item.isInstalled = true;
  item.isEnabled = true;
  item.localConfig = Json::object();
  // Carries the origin along, so that `documentOf` can restore it when the saved item is opened
  // again.
  if (doc_.basedOn) item.localConfig["basedOn"] = doc_.basedOn->toStdString();
  item.workflowDefinition = std::move(definition);
  return item;
}

// Wraps the blocks as they stand now, including unsaved edits and the position reached in a
// running drag. The id is the document's own, not a user-copy id, and the item is marked official
// whatever the document came from.
ExtensionItem AutomationGraph::itemToRun() const {
  WorkflowDefinition definition;
  definition.nodes = doc_.nodes;
  definition.connections = doc_.connections;
  ExtensionItem item;
  item.id = doc_.workflowId;
  item.name = doc_.workflowName;
  item.category = extensions::ExtensionCategory::automation;
  item.author = QStringLiteral("衡知册自动化");
  item.summary = doc_.workflowDesc;
  item.source = extensions::ExtensionSource::official;
  item.isOfficial = true;
  item.workflowDefinition = std::move(definition);
  return item;
}

// Gives the document its stored identity after a save. `wasTemplate` only selects the message; the
// template flag is cleared either way.
GraphMessage AutomationGraph::markSaved(const QString& savedId, bool wasTemplate) {
  endMove();
  doc_.isOfficialTemplate = false;
  doc_.workflowId = savedId;
  // The stored state is the one shown now, under its new identity.
  auto saved = std::make_shared<const AutomationDocument>(doc_);
  // The current snapshot is swapped rather than a new one recorded, so saving does not become an
  // undo step and the history's current state carries the new id.
  if (auto current = history_.current()) history_.substitute(current, saved);
  history_.markSaved(saved);
  ++revision_;
  if (wasTemplate)
    return note(Kind::success,
                QStringLiteral("已保存为「我的自动化」里的版本，按你改的设置运行；官方模板保持原样并已停用，不会重复运行"));
  return note(Kind::success, QStringLiteral("已成功保存到能力中心·我的自动化！"));
}

bool AutomationGraph::hasUnsavedChanges() const {
  // A running drag has altered the document but is not in the history yet, so the comparison below
  // would miss it.
  if (moving_) return true;
  return !history_.isSaved(history_.current());
}

const WorkflowNode* AutomationGraph::find(const QString& id) const {
  for (const WorkflowNode& n : doc_.nodes)
    if (n.id == id) return &n;
  return nullptr;
}

// Walks forward from `to` along the connections. With A→B→C, linking C to A starts at A, passes B
// and meets C, so the link is refused. The `seen` set makes the walk end even if the stored
// connections already contain a loop.
bool AutomationGraph::wouldCloseCycle(const QString& from, const QString& to) const {
  if (from == to) return true;
  // A cycle closes when `from` is reachable from `to`.
  QHash<QString, QStringList> next;
  for (const WorkflowConnection& c : doc_.connections) next[c.fromNodeId] << c.toNodeId;
  QSet<QString> seen{to};
  std::vector<QString> stack{to};
  while (!stack.empty()) {
    const QString at = stack.back();
    stack.pop_back();
    for (const QString& n : next.value(at)) {
      if (n == from) return true;
      if (!seen.contains(n)) {
        seen.insert(n);
        stack.push_back(n);
      }
    }
  }
  return false;
}

QString AutomationGraph::newNodeId() {
  // Ids come from the clock as "node_" + ms mod 100000, which repeats every 100 s: step on
  // to the next free number so that no two blocks of the graph share one.
  qint64 n = now_() % 100000;
  QSet<QString> taken;
  for (const WorkflowNode& node : doc_.nodes) taken.insert(node.id);
  // The copied block may since have been removed from the graph; its id stays reserved so that no
  // new block takes it over.
  if (clipboard_) taken.insert(clipboard_->id);
  // The number is not wrapped again: if "node_99999" is taken, the next attempt is "node_100000".
  QString id = QStringLiteral("node_") + QString::number(n);
  while (taken.contains(id)) id = QStringLiteral("node_") + QString::number(++n);
  return id;
}

// The label must be set before the snapshot is made, because undo and redo read it from the stored
// state to name the step.
void AutomationGraph::record(QString label) {
  doc_.label = std::move(label);
  history_.record(std::make_shared<const AutomationDocument>(doc_));
  ++revision_;
}

// The pending link and the drag survive the swap of `doc_`, so they are checked against the
// restored blocks afterwards.
void AutomationGraph::show(const AutomationDocument& state) {
  doc_ = state;
  dropDanglingRefs();
  ++revision_;
}

void AutomationGraph::dropDanglingRefs() {
  if (linkSource_ && !find(*linkSource_)) linkSource_.reset();
  if (doc_.selectedNodeId && !find(*doc_.selectedNodeId)) doc_.selectedNodeId.reset();
  if (moving_ && !find(*moving_)) moving_.reset();
}

namespace {

// The free place for a card nearest to `wanted` inside `visible`, clear of `cards` by a gap;
// `wanted` held inside `visible` when no place is free.
QPointF freePlace(QPointF wanted, const QRectF& visible, const std::vector<QRectF>& cards) {
  const double w = AutomationGraph::kCardWidth, h = AutomationGraph::kCardHeight, gap = 24, margin = 16;
  // The range allowed for a card's top-left corner, hence the card's size taken off the right and
  // bottom. If the view is too small for a card, the wish is returned unchanged; this also keeps
  // the bounds passed to `std::clamp` in order.
  const QRectF room = visible.adjusted(margin, margin, -margin - w, -margin - h);
  if (room.width() < 0 || room.height() < 0) return wanted;
  const QPointF held(std::clamp(wanted.x(), room.left(), room.right()), std::clamp(wanted.y(), room.top(), room.bottom()));
  auto isFree = [&](QPointF at) {
    const QRectF r = QRectF(at, QSizeF(w, h)).adjusted(-gap, -gap, gap, gap);
    return std::none_of(cards.begin(), cards.end(), [&](const QRectF& c) { return c.intersects(r); });
  };
  if (isFree(held)) return held;
  std::vector<QPointF> places;
  const double stepX = (w + gap) / 2, stepY = (h + gap) / 2;
  // Candidates lie half a card plus half a gap apart. The extra 0.5 keeps the last row or column
  // from being lost to rounding.
  for (double y = room.top(); y <= room.bottom() + 0.5; y += stepY)
    for (double x = room.left(); x <= room.right() + 0.5; x += stepX) places.emplace_back(x, y);
  // Nearest to the held position comes first, by squared distance. The stable sort settles ties by
  // grid order: upper rows first, then left to right.
  std::stable_sort(places.begin(), places.end(), [&](QPointF a, QPointF b) {
    const QPointF da = a - held, db = b - held;
    return QPointF::dotProduct(da, da) < QPointF::dotProduct(db, db);
  });
  for (const QPointF& p : places)
    if (isFree(p)) return p;
  return held;
}

}  // namespace

// Places the new block, links it if asked, selects it and records all of that as one step. An
// unknown `connectFrom` counts as none. No cycle check is needed, because a new block has no
// outgoing connections.
GraphMessage AutomationGraph::addBlock(const WorkflowNode& templateBlock, const std::optional<QString>& connectFrom,
                                       const std::optional<QRectF>& visible) {
  endMove();
  const WorkflowNode* source = connectFrom ? find(*connectFrom) : nullptr;
  double x = 100, y = 160;
  // With a source at (80, 160) the wish is (380, 160). Without one, a last block at (360, 160)
  // gives (400, 220), and an empty graph gives (100, 160).
  if (source) {
    x = source->x + 300;
    y = source->y;
  } else if (!doc_.nodes.empty()) {
    x = doc_.nodes.back().x + 40;
    y = doc_.nodes.back().y + 60;
  }
  if (visible) {
    std::vector<QRectF> cards;
    for (const WorkflowNode& n : doc_.nodes) cards.emplace_back(n.x, n.y, kCardWidth, kCardHeight);
    const QPointF at = freePlace(QPointF(x, y), *visible, cards);
    x = at.x();
    y = at.y();
  }
  WorkflowNode node = templateBlock.copyWith({.id = newNodeId(), .x = x, .y = y});
  // `source` points into `doc_.nodes`, so it must be used before the `push_back` below, which may
  // reallocate the vector.
  if (source) doc_.connections.push_back({source->id, node.id});
  doc_.selectedNodeId = node.id;
  doc_.nodes.push_back(node);
  record(QStringLiteral("添加") + bracketed(node.name));
  return note(Kind::success, QStringLiteral("已添加组块: ") + node.name);
}

// Called repeatedly during a drag. The deltas are divided by the zoom to get canvas units: 30 at
// scale 1.5 moves the block by 20. No snapshot is made here.
void AutomationGraph::moveBy(const QString& id, double dx, double dy, double scale) {
  auto it = std::find_if(doc_.nodes.begin(), doc_.nodes.end(), [&](const WorkflowNode& n) { return n.id == id; });
  if (it == doc_.nodes.end() || (dx == 0 && dy == 0)) return;
  // Starting on another block closes the first drag as its own step. `it` stays valid, because
  // `endMove` copies the document without changing its block list.
  if (moving_ && *moving_ != id) endMove();
  moving_ = id;
  *it = it->copyWith({.x = it->x + dx / scale, .y = it->y + dy / scale});
  ++revision_;
}

// Does nothing when no drag is running, so callers need not check first.
void AutomationGraph::endMove() {
  if (!moving_) return;
  const WorkflowNode* node = find(*moving_);
  moving_.reset();
  if (node) record(QStringLiteral("移动") + bracketed(node->name));
}

// Completes a link begun by `startLink`, or selects the block if none is pending. Tapping the
// link's own source selects it and leaves the link pending.
std::optional<GraphMessage> AutomationGraph::tapNode(const QString& id) {
  if (!find(id)) return std::nullopt;
  endMove();
  if (linkSource_ && *linkSource_ != id) {
    // The id is copied because the reset destroys the stored one. Link mode ends even when the
    // connection is refused.
    const QString from = *linkSource_;
    linkSource_.reset();
    if (wouldCloseCycle(from, id)) return note(Kind::error, QStringLiteral("这条连线会形成循环，流程将无法运行，已取消"));
    doc_.connections.push_back({from, id});
    // Both lookups succeed: `id` was checked at the top, and a link source is dropped as soon as
    // its block leaves the document.
    record(QStringLiteral("连接") + bracketed(find(from)->name) + QStringLiteral("→") + bracketed(find(id)->name));
    return note(Kind::success, QStringLiteral("已连接节点"));
  }
  select(id);
  return std::nullopt;
}

void AutomationGraph::startLink(const QString& id) {
  if (find(id)) linkSource_ = id;
}

// Removes a block with its connections and references to it, but records nothing; the callers do
// that, so the removal stays a single undo step.
void AutomationGraph::eraseNode(const QString& id) {
  std::erase_if(doc_.nodes, [&](const WorkflowNode& n) { return n.id == id; });
  std::erase_if(doc_.connections,
                [&](const WorkflowConnection& c) { return c.fromNodeId == id || c.toNodeId == id; });
  if (doc_.selectedNodeId == id) doc_.selectedNodeId.reset();
  // A pending link from a removed block would name a missing block.
  if (linkSource_ == id) linkSource_.reset();
}

GraphMessage AutomationGraph::removeNode(const QString& id) {
  endMove();
  const WorkflowNode* node = find(id);
  if (!node) return note(Kind::success, QStringLiteral("已移除组块"));
  // Copied now, since `node` no longer points at this block once it is erased.
  const QString name = node->name;
  eraseNode(id);
  record(QStringLiteral("移除") + bracketed(name));
  return note(Kind::success, QStringLiteral("已移除组块"));
}

std::optional<GraphMessage> AutomationGraph::deleteSelected() {
  if (!doc_.selectedNodeId || doc_.nodes.empty()) return std::nullopt;
  endMove();
  const WorkflowNode* node = find(*doc_.selectedNodeId);
  // A selection that names no block falls back to the first one.
  if (!node) node = &doc_.nodes.front();
  // Both strings belong to the block about to be erased, so `eraseNode` must be given copies.
  const QString id = node->id, name = node->name;
  eraseNode(id);
  // `eraseNode` clears the selection only if it matches the erased id; after the fallback above it
  // would not.
  doc_.selectedNodeId.reset();
  record(QStringLiteral("删除") + bracketed(name));
  return note(Kind::success, QStringLiteral("已删除组块") + bracketed(name));
}

// Copies the block by value, so later edits or its removal do not affect what is pasted. Copying
// is not an undo step.
GraphMessage AutomationGraph::copySelected(const QString& pasteKey) {
  if (!doc_.selectedNodeId || doc_.nodes.empty()) return note(Kind::neutral, QStringLiteral("请先点击选中要复制的组块"));
  const WorkflowNode* node = find(*doc_.selectedNodeId);
  if (!node) node = &doc_.nodes.front();
  clipboard_ = *node;
  return note(Kind::success, QStringLiteral("已复制组块") + bracketed(node->name) +
                                 (pasteKey.isEmpty() ? QString() : QStringLiteral("（按 %1 快速粘贴）").arg(pasteKey)));
}

GraphMessage AutomationGraph::paste(const QString& copyKey) {
  if (!clipboard_) {
    return note(Kind::neutral, copyKey.isEmpty() ? QStringLiteral("剪贴板为空，请先复制组块")
                                                 : QStringLiteral("剪贴板为空，请先按 %1 复制组块").arg(copyKey));
  }
  endMove();
  // The offset is measured from where the block was when copied: (80, 160) pastes at (120, 210).
  // The copy gets a new id and no connections.
  WorkflowNode node = clipboard_->copyWith({.id = newNodeId(), .x = clipboard_->x + 40, .y = clipboard_->y + 50});
  doc_.selectedNodeId = node.id;
  doc_.nodes.push_back(node);
  record(QStringLiteral("粘贴") + bracketed(node.name));
  return note(Kind::success, QStringLiteral("已粘贴组块") + bracketed(node.name));
}

// Matches by id, so the edited block must keep the id it was opened with. An id that is no longer
// in the graph gives no message.
std::optional<GraphMessage> AutomationGraph::replaceNode(const WorkflowNode& node) {
  auto it = std::find_if(doc_.nodes.begin(), doc_.nodes.end(), [&](const WorkflowNode& n) { return n.id == node.id; });
  if (it == doc_.nodes.end()) return std::nullopt;
  endMove();
  // Confirming without changes reports success but adds no undo step.
  if (*it == node) return note(Kind::success, QStringLiteral("组块属性已更新"));
  *it = node;
  record(QStringLiteral("配置") + bracketed(node.name));
  return note(Kind::success, QStringLiteral("组块属性已更新"));
}

// Puts each block one column to the right of its deepest predecessor, working from blocks without
// incoming connections. The result is grouped by column, so the list order may differ from the
// input.
std::vector<WorkflowNode> AutomationGraph::layoutColumns(const std::vector<WorkflowNode>& nodes,
                                                          const std::vector<WorkflowConnection>& connections) {
  QHash<QString, int> inDegree;
  QHash<QString, QStringList> successors;
  inDegree.reserve(static_cast<qsizetype>(nodes.size()));
  for (const WorkflowNode& n : nodes) {
    inDegree.insert(n.id, 0);
    successors.insert(n.id, {});
  }
  for (const WorkflowConnection& c : connections) {
    // Connections to unknown blocks are skipped, as indexing the hashes with their ids would
    // create entries for them.
    if (!inDegree.contains(c.fromNodeId) || !inDegree.contains(c.toNodeId)) continue;
    successors[c.fromNodeId] << c.toNodeId;
    ++inDegree[c.toNodeId];
  }
  QHash<QString, int> depth;
  std::deque<QString> queue;
  for (const WorkflowNode& n : nodes) {
    if (inDegree.value(n.id) == 0 && !depth.contains(n.id)) {
      depth.insert(n.id, 0);
      queue.push_back(n.id);
    }
  }
  while (!queue.empty()) {
    const QString id = queue.front();
    queue.pop_front();
    const int d = depth.value(id);
    for (const QString& s : successors.value(id)) {
      // Keeps the longest path: with A→B→C and A→C, C first gets depth 1 from A, then 2 from B. A
      // block is queued only after its last incoming connection is counted, so its depth is final
      // by then. Blocks on a loop are never queued.
      depth[s] = std::max(depth.value(s, 0), d + 1);
      if (--inDegree[s] == 0) queue.push_back(s);
    }
  }
  // Columns in the order their depth first appears in the list.
  std::vector<int> order;
  std::map<int, std::vector<const WorkflowNode*>> columns;
  for (const WorkflowNode& n : nodes) {
    const int d = depth.value(n.id, 0);
    auto& column = columns[d];
    if (column.empty()) order.push_back(d);
    column.push_back(&n);
  }
  std::vector<WorkflowNode> out;
  out.reserve(nodes.size());
  for (int d : order) {
    const auto& column = columns[d];
    // Depth 2 and the second place in its column give x = 700 and y = 230.
    for (std::size_t i = 0; i < column.size(); ++i)
      out.push_back(column[i]->copyWith({.x = d * 320.0 + 60, .y = static_cast<double>(i) * 150 + 80}));
  }
  return out;
}

std::optional<GraphMessage> AutomationGraph::autoLayout() {
  if (doc_.nodes.empty()) return std::nullopt;
  endMove();
  std::vector<WorkflowNode> laid = layoutColumns(doc_.nodes, doc_.connections);
  // The comparison covers list order as well as positions. A graph already laid out this way adds
  // no undo step, though the message is the same.
  if (laid != doc_.nodes) {
    doc_.nodes = std::move(laid);
    record(QStringLiteral("自动排列"));
  }
  return note(Kind::success, QStringLiteral("已自动整洁排列拓扑节点"));
}

// A blank or unchanged name returns false before anything is touched, so even a running drag goes
// on.
bool AutomationGraph::rename(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty() || trimmed == doc_.workflowName) return false;
  endMove();
  doc_.workflowName = trimmed;
  record(QStringLiteral("重命名为") + bracketed(trimmed));
  return true;
}

// Selection alone is not an undo step, but it is part of the document, so the next snapshot
// includes it and undo can bring it back.
void AutomationGraph::select(const std::optional<QString>& id) {
  if (doc_.selectedNodeId == id) return;
  doc_.selectedNodeId = id;
  ++revision_;
}

void AutomationGraph::clearSelectionAndLink() {
  linkSource_.reset();
  select(std::nullopt);
}

std::optional<GraphMessage> AutomationGraph::selectFirst() {
  if (doc_.nodes.empty()) return std::nullopt;
  select(doc_.nodes.front().id);
  return note(Kind::neutral, QStringLiteral("已聚焦首个组块"));
}

GraphMessage AutomationGraph::undo() {
  // Turns an unfinished drag into a step first, so that undo takes back the drag and not the edit
  // before it.
  endMove();
  if (!history_.canUndo()) return note(Kind::neutral, QStringLiteral("已撤销到最早状态"));
  // The message names the step being undone, whose label is on the state being left, so it is read
  // before stepping back. Redo instead uses the label of the state it arrives at.
  const QString label = history_.current()->label;
  auto state = history_.undo();
  show(*state);
  return note(Kind::neutral, QStringLiteral("已撤销：") + (label.isEmpty() ? QStringLiteral("上一步操作") : label));
}

GraphMessage AutomationGraph::redo() {
  endMove();
  auto state = history_.redo();
  if (!state) return note(Kind::neutral, QStringLiteral("已重做到最新状态"));
  show(*state);
  return note(Kind::neutral, QStringLiteral("已重做：") + (state->label.isEmpty() ? QStringLiteral("下一步操作") : state->label));
}

}  // namespace hz::automation
