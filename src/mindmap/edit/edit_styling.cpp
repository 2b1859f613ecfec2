/*
 * Changes how topics look: format painter, colours, connectors, shapes and gallery presets. The
 * colour, connector and shape commands hand a small setter to a shared template that picks the
 * topics, and compare the document's JSON text before and after to tell whether anything changed.
 * The painter's state belongs to the caller: it is armed from the primary selected topic, used on
 * a target and, unless continuous, reset by that use. Connector and preset commands also ask
 * connectorLayoutNotice whether the layouts can show the style, and add its answer to the toast.
 */
#include "mindmap/edit/edit_styling.h"

#include "richtext/core/markdown_color_builder.h"

#include <QHash>

#include <functional>

namespace hz::mindmap {

// The format painter carries over just the node fields listed here, so a new look field has to be
// added to this list to be painted.
void inheritNodeStyle(RavelNode& target, const RavelNode& source) {
  target.colorIndex = source.colorIndex;
  target.customColorValue = source.customColorValue;
  target.fontFamily = source.fontFamily;
  target.fontSize = source.fontSize;
  target.isBold = source.isBold;
  target.isItalic = source.isItalic;
  target.isUnderline = source.isUnderline;
  target.isStrikethrough = source.isStrikethrough;
  target.textColor = source.textColor;
  target.highlightColor = source.highlightColor;
  target.shape = source.shape;
  target.fillColor = source.fillColor;
  target.borderColor = source.borderColor;
  target.borderStyle = source.borderStyle;
  target.borderWidth = source.borderWidth;
}

EditOutcome toggleFormatPainter(FormatPainter& painter, const editing::SelectionOwner& sel, bool isContinuous,
                                const QString& exitKey) {
  // Without a primary topic nothing happens, and an armed painter stays armed.
  if (sel.primaryId().isEmpty()) return EditOutcome::none();
  // A continuous request arms the painter even when it is active and takes the current primary
  // topic as the new source, which is how a single painter turns into a continuous one. A single
  // request on an active painter ends it.
  if (!painter.active || isContinuous) {
    painter.active = true;
    painter.continuous = isContinuous;
    painter.sourceId = sel.primaryId();
    return EditOutcome::message(isContinuous
                                    ? (exitKey.isEmpty()
                                           ? QStringLiteral("连续格式刷已激活：可连续点击多个节点")
                                           : QStringLiteral("连续格式刷已激活：可连续点击多个节点，按 %1 退出").arg(exitKey))
                                    : QStringLiteral("格式刷已激活：点击目标节点应用格式 (双击可连续应用)"));
  }
  painter = FormatPainter{};
  return EditOutcome::message(QStringLiteral("格式刷已退出"));
}

bool cancelFormatPainter(FormatPainter& painter, EditOutcome* outcome) {
  // An unarmed painter leaves outcome untouched; the caller may also pass null when it needs no
  // message.
  if (!painter.active) return false;
  painter = FormatPainter{};
  if (outcome) *outcome = EditOutcome::message(QStringLiteral("格式刷已退出"));
  return true;
}

EditOutcome applyFormatPainter(MindMapDocument& doc, FormatPainter& painter, const QString& targetId) {
  if (!painter.active || painter.sourceId.isEmpty()) return EditOutcome::none();
  const RavelNode* sourceNode = doc.findNode(painter.sourceId);
  RavelNode* target = doc.findNode(targetId);
  // When the source or the target is gone, the painter is not used up and stays armed.
  if (!sourceNode || !target) return EditOutcome::none();
  const RavelNode source = *sourceNode;  // the target may be the source itself
  // Taken ahead of the first write, so that changes to the style and to the text both count in the
  // comparison at the end.
  const QString before = target->toJsonText();
  inheritNodeStyle(*target, source);
  std::optional<richtext::CharStyle> fallback;
  // A source with no flag and no text or highlight colour leaves the fallback empty, so
  // transferFormatting receives no style instead of one with each flag off.
  if (source.isBold || source.isItalic || source.isUnderline || source.isStrikethrough || source.textColor ||
      source.highlightColor) {
    richtext::CharStyle s;
    s.isBold = source.isBold;
    s.isItalic = source.isItalic;
    s.isUnderline = source.isUnderline;
    s.isStrikethrough = source.isStrikethrough;
    if (source.textColor) s.color = *source.textColor;
    if (source.highlightColor) s.bgColor = *source.highlightColor;
    fallback = s;
  }
  if (!target->text.isEmpty()) target->text = richtext::transferFormatting(fallback, source.text, target->text);
  // A single painter is used up even when the paint changed nothing.
  if (!painter.continuous) painter = FormatPainter{};
  return EditOutcome{target->toJsonText() != before, {}, kit::ToastKind::Normal};
}

namespace {

// A palette choice drops the custom colour, so the two are not left side by side. The other way
// round, applyCustomColorWithScope leaves the palette index as it was.
void setPalette(RavelNode& n, int index) {
  n.colorIndex = index;
  n.customColorValue.reset();
}

template <class Fn>
void walkSubtree(RavelNode& n, const Fn& fn) {
  // The parent comes before its children. fn may change a topic's fields but must not add or
  // remove topics, because the calls above are still looping over the children lists.
  fn(n);
  for (RavelNode& c : n.children) walkSubtree(c, fn);
}

template <class Fn>
EditOutcome colourByScope(MindMapDocument& doc, const editing::SelectionOwner& sel, const QString& nodeId, ColorScope scope,
                          const Fn& set) {
  // The whole document is written out, so a change to any topic the setter reaches is noticed.
  const QByteArray before = doc.toJsonText();
  // With fewer than two selected ids, nodeId alone decides where the scope starts, whether or not
  // that topic is selected.
  if (sel.ids().size() >= 2) {
    for (const QString& id : edit::allSelected(doc, sel))
      if (RavelNode* n = doc.findNode(id)) set(*n);
  } else if (RavelNode* node = doc.findNode(nodeId)) {
    // The root and the top of a floating tree have no siblings, so for them the siblings scope
    // colours the whole tree, the same as subtree.
    const bool treeTop = edit::isRoot(doc, nodeId) || edit::isFloatingTop(doc, nodeId);
    if (scope == ColorScope::node) {
      set(*node);
    } else if (scope == ColorScope::subtree || treeTop) {
      walkSubtree(*node, set);
    } else if (RavelNode* parent = edit::parentOf(doc, nodeId)) {
      // The topic is among its parent's children and is coloured with them. For B under P with
      // children A, B and C, all three change, but neither P nor anything below the three.
      for (RavelNode& c : parent->children) set(c);
    } else {
      set(*node);
    }
  }
  return EditOutcome{doc.toJsonText() != before, {}, kit::ToastKind::Normal};
}

// An empty selection widens the command to the whole main tree, as wholeMap does; floating trees
// are not walked. A selection that has a primary topic but no ids counts as that one topic. The
// setter may also just read, as the check in applyConnectorStyleToSelected does.
template <class Fn>
void applyToSelectionOrMap(MindMapDocument& doc, const editing::SelectionOwner& sel, bool wholeMap, const Fn& set) {
  if (!wholeMap && !sel.isEmpty()) {
    if (!sel.ids().isEmpty()) {
      for (const QString& id : sel.ids())
        if (RavelNode* n = doc.findNode(id)) set(*n);
    } else if (RavelNode* n = doc.findNode(sel.primaryId())) {
      set(*n);
    }
    return;
  }
  walkSubtree(doc.rootNode, set);
}

}  // namespace

EditOutcome applyColorWithScope(MindMapDocument& doc, const editing::SelectionOwner& sel, const QString& nodeId,
                                int paletteIndex, ColorScope scope) {
  return colourByScope(doc, sel, nodeId, scope, [paletteIndex](RavelNode& n) { setPalette(n, paletteIndex); });
}

EditOutcome applyCustomColorWithScope(MindMapDocument& doc, const editing::SelectionOwner& sel, const QString& nodeId,
                                      Argb color, ColorScope scope) {
  return colourByScope(doc, sel, nodeId, scope, [color](RavelNode& n) { n.customColorValue = color; });
}

namespace {

// The connector a topic's stored style draws outside the fixed layouts.
QString drawnConnector(const QString& style) {
  // Any stored value other than these two, empty ones included, is drawn as bezier. Styles are
  // therefore compared in their drawn form and not as stored text.
  return style == QLatin1String("bracket") || style == QLatin1String("straight") ? style : QStringLiteral("bezier");
}

QString connectorLabel(const QString& style) {
  const QString drawn = drawnConnector(style);
  if (drawn == QLatin1String("bracket")) return QStringLiteral("圆弧折线 / 大括号");
  if (drawn == QLatin1String("straight")) return QStringLiteral("锐角直线 / 几何折线");
  return QStringLiteral("平滑贝塞尔曲线");
}

// Every topic of the tree with the layout its children are laid out in.
void collectLayouts(const RavelNode& n, MindMapLayout inherited, QHash<QString, MindMapLayout>& out) {
  // A topic's own branchLayout wins and is handed down. If the map has a logic layout and branch B
  // sets treeRight, B and the topics below it get treeRight until a deeper one sets its own.
  const MindMapLayout own = n.branchLayout.value_or(inherited);
  out.insert(n.id, own);
  for (const RavelNode& c : n.children) collectLayouts(c, own, out);
}

// The topics a connector command writes into (see applyToSelectionOrMap), by id.
QStringList connectorTargets(const editing::SelectionOwner& sel, bool wholeMap) {
  // This must choose the same topics as applyToSelectionOrMap, or the notice would speak of others
  // than those changed. The empty list stands for the whole main tree.
  if (!wholeMap && !sel.isEmpty()) return sel.ids().isEmpty() ? QStringList{sel.primaryId()} : sel.ids();
  return {};
}

}  // namespace

std::optional<QString> connectorLayoutNotice(const MindMapDocument& doc, const QStringList& targets,
                                             const QString& style) {
  QHash<QString, MindMapLayout> layouts;
  collectLayouts(doc.rootNode, doc.layout, layouts);
  // Only topics with children are kept, since a connector starts at a parent.
  QList<const RavelNode*> parents;
  auto consider = [&parents](const RavelNode& n) {
    if (!n.children.empty()) parents << &n;
  };
  if (targets.isEmpty()) {
    std::function<void(const RavelNode&)> walk = [&](const RavelNode& n) {
      consider(n);
      for (const RavelNode& c : n.children) walk(c);
    };
    walk(doc.rootNode);
  } else {
    for (const QString& id : targets)
      if (const RavelNode* n = doc.findNode(id)) consider(*n);
  }
  // A topic without children draws no connector yet: nothing to explain.
  if (parents.isEmpty()) return std::nullopt;
  // The loop looks for one parent on which the style would show and then returns without a notice.
  // It gets to its end only when the layout of each parent fixes the connector to another form.
  bool logic = false, tree = false;
  for (const RavelNode* n : parents) {
    const MindMapLayout l = layouts.value(n->id, doc.layout);
    // A topic outside the main tree is laid out in the map's layout.
    if (isLogicLayout(l)) {
      // Logic layouts draw brackets anyway, so a request for bracket does show there.
      if (drawnConnector(style) == QLatin1String("bracket")) return std::nullopt;
      logic = true;
    } else if (l == MindMapLayout::treeRight) {
      tree = true;
    } else {
      // Other layouts draw the stored style, so one such parent is enough.
      return std::nullopt;
    }
  }
  // With parents in both kinds of layout neither specific reason fits, and the general sentence at
  // the end is used.
  if (logic && !tree) return QStringLiteral("逻辑图布局的连线固定为括号折线，换成其他布局后才会显示「") + connectorLabel(style) + QStringLiteral("」");
  if (tree && !logic) return QStringLiteral("树状布局的连线固定为直角折线，换成其他布局后才会显示「") + connectorLabel(style) + QStringLiteral("」");
  return QStringLiteral("当前布局的连线形态是固定的，换成其他布局后才会显示「") + connectorLabel(style) + QStringLiteral("」");
}

EditOutcome applyConnectorStyleToSelected(MindMapDocument& doc, const editing::SelectionOwner& sel, const QString& style,
                                          bool wholeMap) {
  const QStringList targets = connectorTargets(sel, wholeMap);
  // Already drawn that way everywhere it applies: nothing to change.
  bool same = true;
  // The check goes through the same template as the write below, so both look at the same topics.
  auto check = [&same, &style](RavelNode& n) {
    // A topic with an empty stored style already draws bezier. Asking for bezier finds no
    // difference there, and its stored value is left alone.
    if (drawnConnector(n.connectorStyle) != drawnConnector(style)) same = false;
  };
  applyToSelectionOrMap(doc, sel, wholeMap, check);
  if (same) return EditOutcome::message(QStringLiteral("连线已是「") + connectorLabel(style) + QStringLiteral("」，没有改动"));
  const QByteArray before = doc.toJsonText();
  // The style is stored even where the layout cannot show it, so it appears once the layout
  // changes. In that case the toast gives the reason and is Normal instead of Success.
  applyToSelectionOrMap(doc, sel, wholeMap, [&style](RavelNode& n) { n.connectorStyle = style; });
  const QString done = wholeMap ? QStringLiteral("已将连线样式应用至全图") : QStringLiteral("已应用连接线形态");
  if (const std::optional<QString> notice = connectorLayoutNotice(doc, targets, style))
    return EditOutcome{doc.toJsonText() != before, done + QStringLiteral("；") + *notice, kit::ToastKind::Normal};
  return EditOutcome{doc.toJsonText() != before, done, kit::ToastKind::Success};
}

EditOutcome applyShapeToSelected(MindMapDocument& doc, const editing::SelectionOwner& sel,
                                 const std::optional<QString>& shape, bool wholeMap) {
  const QByteArray before = doc.toJsonText();
  applyToSelectionOrMap(doc, sel, wholeMap, [&shape](RavelNode& n) { n.shape = shape; });
  // An unset shape is a reset and gets its own toast, whatever wholeMap says.
  QString toast = !shape   ? QStringLiteral("已重置为默认形状")
                  : wholeMap ? QStringLiteral("已将形状样式应用至全图")
                             : QStringLiteral("已应用节点形状样式");
  return EditOutcome{doc.toJsonText() != before, toast, kit::ToastKind::Success};
}

EditOutcome applyStylePreset(MindMapDocument& doc, const editing::SelectionOwner& sel, const StylePreset& preset,
                             bool wholeMap) {
  // Changes are noted field by field: a large map is not written out twice to compare.
  bool changed = doc.customThemeColor != preset.primaryColor || doc.isRainbowMode != preset.isRainbow;
  // Theme colour and rainbow mode belong to the document, so they change for the whole map even
  // when the preset goes to a selected branch. They were compared just above, before being
  // overwritten.
  doc.customThemeColor = preset.primaryColor;
  doc.isRainbowMode = preset.isRainbow;
  // Compares before it writes and only ever raises changed, so a later topic that already matches
  // cannot take back an earlier difference.
  auto give = [&changed, &preset](RavelNode& n, const std::optional<QString>& shape) {
    if (n.shape != shape || n.connectorStyle != preset.connectorStyle) changed = true;
    n.shape = shape;
    n.connectorStyle = preset.connectorStyle;
  };
  auto setNode = [&give, &preset](RavelNode& n) { give(n, preset.nodeShape); };
  if (wholeMap || sel.isEmpty()) {
    // The walk starts at the root's children because the root takes rootShape, not nodeShape.
    for (RavelNode& c : doc.rootNode.children) walkSubtree(c, setNode);
    give(doc.rootNode, preset.rootShape);
  } else {
    // A selected topic brings its whole subtree. When a topic and its descendant are both
    // selected, the second pass writes the same values again.
    for (const QString& id : edit::allSelected(doc, sel))
      if (RavelNode* n = doc.findNode(id)) walkSubtree(*n, setNode);
  }
  const QString toast = QStringLiteral("已将「") + preset.displayName +
                        (wholeMap ? QStringLiteral("」风格应用至整图") : QStringLiteral("」风格应用至选中分支"));
  // The connector part of a look the layout cannot show is said, not claimed.
  const bool whole = wholeMap || sel.isEmpty();
  // connectorLayoutNotice looks at just the ids it is given, so the subtrees are listed in full.
  QStringList targets;
  if (!whole) {
    for (const QString& id : edit::allSelected(doc, sel)) {
      if (RavelNode* n = doc.findNode(id)) walkSubtree(*n, [&targets](RavelNode& t) { targets << t.id; });
    }
  }
  // An empty list would mean the whole main tree to connectorLayoutNotice. If the selection yields
  // no topic, its answer is therefore ignored.
  if (const std::optional<QString> notice = connectorLayoutNotice(doc, targets, preset.connectorStyle);
      notice && (whole || !targets.isEmpty()))
    return EditOutcome{changed, toast + QStringLiteral("；") + *notice, kit::ToastKind::Normal};
  return EditOutcome{changed, toast, kit::ToastKind::Success};
}

}  // namespace hz::mindmap
