// The map reader: a node's keys and values.
#include "mindmap/model/map_event_frames.h"

#include <array>

namespace hz::mindmap::detail::events {

// Built from the same list as F, so the entry at an enum value is that field's name. The literals
// live for the whole program, which lets nameOf hand out plain pointers.
constexpr std::array kFieldNames = {
#define HZ_NAME(name) #name,
    HZ_NODE_FIELDS(HZ_NAME)
#undef HZ_NAME
};

// The same names with their lengths, so comparing one costs no length count.
constexpr std::array kFieldViews = {
#define HZ_VIEW(name) std::string_view(#name),
    HZ_NODE_FIELDS(HZ_VIEW)
#undef HZ_VIEW
};

// Names grouped by length: a lookup compares a few names of the right length.
F fieldOf(std::string_view key) {
  // Must be at least the length of the longest field name, now isStrikethrough with its qelt
  // prefix at 19 characters. A longer new name would index past the table while it is being
  // filled.
  constexpr size_t kLongest = 24;
  static const auto byLength = [] {
    std::array<std::vector<F>, kLongest + 1> t;
    // Each field goes into the bucket for its name's length. The key "tags" is then compared with
    // just two names, "text" and "tags", and "id" with one.
    for (size_t i = 0; i < kFieldViews.size(); ++i) t[kFieldViews[i].size()].push_back(static_cast<F>(i));
    return t;
  }();
  // Keeps a long unknown key from indexing past the table; no field name can match it anyway.
  if (key.size() > kLongest) return F::none;
  for (F f : byLength[key.size()]) {
    if (key == kFieldViews[static_cast<size_t>(f)]) return f;
  }
  return F::none;
}

// Not for F::none, which lies one past the last name. Callers return early while no field is
// pending.
const char* nameOf(F f) { return kFieldNames[static_cast<size_t>(f)]; }

bool isDocumentKey(std::string_view k) {
  // rootNode, floatingNodes and appBarTitle are left out because Reader::key handles them before
  // asking here. The size must match the number of names: a spare entry would be an empty view and
  // match an empty key.
  static const std::array<std::string_view, 13> keys = {
      "summaries",       "boundaries",      "connections",         "layout",        "rootOffsetX",
      "rootOffsetY",     "passwordHash",    "customThemeColor",    "canvasGridStyle", "canvasCustomBgColor",
      "isRainbowMode",   "drawingStrokes",  "subMaps"};
  for (auto key : keys) {
    if (k == key) return true;
  }
  return false;
}

void Reader::nodeKey(NodeState& s, const std::string& k) {
  // An unknown key gives F::none, and its value is then ignored without an error.
  s.pending = fieldOf(k);
  switch (s.pending) {
    // Lists are emptied at the key, before the value is seen. That makes a repeated key start
    // over, and it is why a null value has nothing left to do for them.
    case F::children: s.node->children.clear(); break;
    case F::tags: s.node->tags.clear(); break;
    case F::qeltAnnotations: s.node->qeltAnnotations.clear(); break;
    default: break;
  }
}

void Reader::nodeScalar(size_t fi, NodeState& s, const base::Json& v) {
  // Once the reading has failed, the node is not filled any further.
  if (s.pending == F::none || s.error->has_value()) return;
  RavelNode& n = *s.node;
  const char* k = nameOf(s.pending);
  try {
    switch (s.pending) {
      case F::id:
      // Required fields refuse null as well. There is no break because fail throws; if it
      // returned, control would run on into the null handling below.
      case F::text: fail(ReadError::Kind::WrongType, k);
      case F::content:
      case F::appBarTitle:
      case F::connectorStyle:
      case F::fontFamily:
      case F::textAlign:
      case F::shape:
      case F::borderStyle:
      case F::qeltPosition:
      case F::qeltFontFamily:
      case F::qeltTextAlign:
      case F::hyperlink:
      case F::imageUrl:
      case F::voiceMemoPath:
      case F::equation:
      case F::tags:
      case F::children:
      case F::pluginData:
      case F::qeltAnnotations:
        // Text fields and containers accept null only: it gives the default.
        if (!v.is_null()) fail(ReadError::Kind::WrongType, k);
        switch (s.pending) {
          case F::content: n.content.clear(); break;
          case F::appBarTitle: n.appBarTitle.reset(); break;
          // The one text field here whose default is a fixed name, not an empty or unset value.
          case F::connectorStyle: n.connectorStyle = QStringLiteral("bezier"); break;
          case F::fontFamily: n.fontFamily.reset(); break;
          case F::textAlign: n.textAlign.reset(); break;
          case F::shape: n.shape.reset(); break;
          case F::borderStyle: n.borderStyle.reset(); break;
          case F::qeltPosition: n.qeltPosition.reset(); break;
          case F::qeltFontFamily: n.qeltFontFamily.reset(); break;
          case F::qeltTextAlign: n.qeltTextAlign.reset(); break;
          case F::hyperlink: n.hyperlink.reset(); break;
          case F::imageUrl: n.imageUrl.reset(); break;
          case F::voiceMemoPath: n.voiceMemoPath.reset(); break;
          case F::equation: n.equation.reset(); break;
          case F::pluginData: n.pluginData.reset(); break;
          default: break;  // the lists were emptied at their key
        }
        break;
      case F::branchLayout:
        // A value that names no layout, of any type, gives treeRight; null gives none.
        if (v.is_null()) n.branchLayout.reset();
        else n.branchLayout = MindMapLayout::treeRight;
        break;
      // Null means the default, which is expanded. The plain flags further down pass null on to
      // readBool instead.
      case F::isExpanded: n.isExpanded = v.is_null() ? true : readBool(v, k); break;
      case F::colorIndex: n.colorIndex = v.is_null() ? 0 : readInt(v, k); break;
      case F::firstLineIndent:
        if (v.is_null()) n.firstLineIndent.reset();
        else n.firstLineIndent = readInt(v, k);
        break;
      case F::customColorValue: n.customColorValue = readOptColor(v, k); break;
      case F::branchColor: n.branchColor = readOptColor(v, k); break;
      case F::textColor: n.textColor = readOptColor(v, k); break;
      case F::highlightColor: n.highlightColor = readOptColor(v, k); break;
      case F::fillColor: n.fillColor = readOptColor(v, k); break;
      case F::borderColor: n.borderColor = readOptColor(v, k); break;
      case F::qeltTextColor: n.qeltTextColor = readOptTruncatedColor(v, k); break;
      case F::qeltHighlightColor: n.qeltHighlightColor = readOptTruncatedColor(v, k); break;
      case F::branchWidth: n.branchWidth = readOptNumber(v, k); break;
      case F::fontSize: n.fontSize = readOptNumber(v, k); break;
      case F::lineHeight: n.lineHeight = readOptNumber(v, k); break;
      case F::letterSpacing: n.letterSpacing = readOptNumber(v, k); break;
      case F::paragraphSpacing: n.paragraphSpacing = readOptNumber(v, k); break;
      case F::borderWidth: n.borderWidth = readOptNumber(v, k); break;
      case F::customWidth: n.customWidth = readOptNumber(v, k); break;
      case F::qeltCustomWidth: n.qeltCustomWidth = readOptNumber(v, k); break;
      case F::qeltCustomHeight: n.qeltCustomHeight = readOptNumber(v, k); break;
      case F::qeltFontSize: n.qeltFontSize = readOptNumber(v, k); break;
      case F::qeltLineHeight: n.qeltLineHeight = readOptNumber(v, k); break;
      case F::imageHeight: n.imageHeight = readOptNumber(v, k); break;
      case F::isBold: n.isBold = readBool(v, k); break;
      case F::isItalic: n.isItalic = readBool(v, k); break;
      case F::isStrikethrough: n.isStrikethrough = readBool(v, k); break;
      case F::isUnderline: n.isUnderline = readBool(v, k); break;
      case F::isSuperscript: n.isSuperscript = readBool(v, k); break;
      case F::isSubscript: n.isSubscript = readBool(v, k); break;
      case F::qeltIsBold: n.qeltIsBold = readBool(v, k); break;
      case F::qeltIsItalic: n.qeltIsItalic = readBool(v, k); break;
      case F::qeltIsUnderline: n.qeltIsUnderline = readBool(v, k); break;
      case F::qeltIsStrikethrough: n.qeltIsStrikethrough = readBool(v, k); break;
      case F::isTodo: n.isTodo = readBool(v, k); break;
      case F::isTodoCompleted: n.isTodoCompleted = readBool(v, k); break;
      case F::positionX:
        // Stored unchecked until nodeEnd. Clearing badX lets a later value replace an earlier
        // string, so the last positionX decides.
        s.haveX = true, s.badX = false, s.rawX = v;
        break;
      case F::positionY:
        s.haveY = true, s.badY = false, s.rawY = v;
        break;
      case F::none: break;
    }
  } catch (ReadError& e) {
    // The readers of single values throw with just the key; record adds the segments of the
    // enclosing nodes.
    record(fi, s.error, std::move(e));
  }
}

void Reader::nodeString(size_t fi, NodeState& s, const std::string& v) {
  // The value of an unknown key is dropped here, as is anything after the first error.
  if (s.pending == F::none || s.error->has_value()) return;
  RavelNode& n = *s.node;
  switch (s.pending) {
    // Any string counts, the empty one included: haveId records that the key had a string value,
    // not that the id is usable.
    case F::id: n.id = qs(v), s.haveId = true; break;
    case F::text: n.text = qs(v), s.haveText = true; break;
    case F::content: n.content = qs(v); break;
    case F::appBarTitle: n.appBarTitle = qs(v); break;
    case F::connectorStyle: n.connectorStyle = qs(v); break;
    case F::fontFamily: n.fontFamily = qs(v); break;
    case F::textAlign: n.textAlign = qs(v); break;
    case F::shape: n.shape = qs(v); break;
    case F::borderStyle: n.borderStyle = qs(v); break;
    case F::qeltPosition: n.qeltPosition = qs(v); break;
    case F::qeltFontFamily: n.qeltFontFamily = qs(v); break;
    case F::qeltTextAlign: n.qeltTextAlign = qs(v); break;
    case F::hyperlink: n.hyperlink = qs(v); break;
    case F::imageUrl: n.imageUrl = qs(v); break;
    case F::voiceMemoPath: n.voiceMemoPath = qs(v); break;
    case F::equation: n.equation = qs(v); break;
    // An unknown layout name falls back to treeRight instead of failing the node.
    case F::branchLayout: n.branchLayout = layoutFromName(std::string_view(v)).value_or(MindMapLayout::treeRight); break;
    // Not an error yet: without a positionY, a string here is ignored.
    case F::positionX: s.haveX = true, s.badX = true; break;
    case F::positionY: s.haveY = true, s.badY = true; break;
    // Reached by fields that take no text, such as numbers, flags, colors and lists. A fontSize
    // given as "12" is refused, not converted.
    default: fieldError(fi, s, ReadError::Kind::WrongType, nameOf(s.pending));
  }
}

void Reader::nodeStartContainer(size_t fi, NodeState& s, bool object) {
  const F f = s.pending;
  // Even an ignored container needs a frame, or its keys and end event would be taken as this
  // node's own.
  if (f == F::none || s.error->has_value()) return pushSkip();
  RavelNode& n = *s.node;
  switch (f) {
    case F::pluginData:
      // A container of the right shape returns from its case. One of the wrong shape, such as an
      // array for pluginData, breaks out to the shared error below.
      if (object) return pushDom(true, DomTarget::pluginData, s.error, &n, {});
      break;
    case F::qeltAnnotations:
      if (!object) return pushDom(false, DomTarget::annotations, s.error, &n, {});
      break;
    case F::children:
      // The children's depth is passed on now, but it is checked only when an element opens, so an
      // empty list at the limit is accepted.
      if (!object) return pushList(&n.children, "children", s.error, s.depth + 1);
      break;
    case F::tags:
      if (!object) {
        Frame t;
        t.kind = Kind::tags;
        // Tags are appended straight to the node. Its list was emptied at the key, so this frame
        // doesn't need to clear it.
        t.tags = &n.tags;
        t.error = s.error;
        frames_.push_back(std::move(t));
        return;
      }
      break;
    // As with the other values that name no layout, a container gives the default and its contents
    // are skipped.
    case F::branchLayout: n.branchLayout = MindMapLayout::treeRight; return pushSkip();
    case F::positionX: s.haveX = true, s.badX = true; return pushSkip();
    case F::positionY: s.haveY = true, s.badY = true; return pushSkip();
    default: break;
  }
  // Must come before pushSkip: the push may move the frames, and `s` refers into one of them.
  fieldError(fi, s, ReadError::Kind::WrongType, nameOf(f));
  pushSkip();
}

void Reader::nodeEnd(size_t fi, NodeState& s) {
  // Keeps the real error: a node that stopped being filled could otherwise look as if its id were
  // missing.
  if (s.error->has_value()) return;
  s.pending = F::none;
  // Missing keys can be told only at the end, since keys may come in any order. An object that is
  // really a document usually ends here with a nodeError, which doesn't touch its document
  // reading.
  if (!s.haveId) return fieldError(fi, s, ReadError::Kind::MissingKey, "id");
  if (!s.haveText) return fieldError(fi, s, ReadError::Kind::MissingKey, "text");
  // The position counts only when both keys are there; then both must be numbers.
  if (s.haveX && s.haveY) {
    // With positionX "12" and no positionY, the node is accepted and its position left alone. With
    // positionY 5 as well, it fails with a wrong type for positionX.
    if (s.badX) return fieldError(fi, s, ReadError::Kind::WrongType, "positionX");
    if (s.badY) return fieldError(fi, s, ReadError::Kind::WrongType, "positionY");
    try {
      // Set in one step, so if either number is refused the position is not changed.
      s.node->position = QPointF(readNumber(s.rawX, "positionX"), readNumber(s.rawY, "positionY"));
    } catch (ReadError& e) {
      record(fi, s.error, std::move(e));
    }
  }
}

}  // namespace hz::mindmap::detail::events
