/*
 * Reads a mind map from JSON events into nodes and document values, without first building the
 * JSON tree of the whole text. parseMapText lets the parser drive Reader through Sax, while
 * readNode replays an already parsed value through the same Reader, so both routes apply the same
 * field rules. Reader keeps a stack of frames, one per node, list or kept value being read, and
 * the top frame decides what the next event means. An object that may be a map is read two ways at
 * once, as a bare node and as a document, each with its own error slot. The first error in a slot
 * stays, and later events for that reading are passed over while parsing goes on.
 */
#include "mindmap/core/map_event_reader.h"

#include "mindmap/core/json_fields.h"

#include <array>
#include <string_view>

namespace hz::mindmap::detail {

namespace {

// The node's keys, in writing order.
#define HZ_NODE_FIELDS(X)                                                                                       \
  X(id) X(text) X(content) X(branchLayout) X(isExpanded) X(colorIndex) X(customColorValue) X(appBarTitle)       \
  X(connectorStyle) X(branchColor) X(branchWidth) X(fontFamily) X(fontSize) X(isBold) X(isItalic)               \
  X(isStrikethrough) X(isUnderline) X(textColor) X(highlightColor) X(textAlign) X(lineHeight) X(letterSpacing)  \
  X(firstLineIndent) X(paragraphSpacing) X(isSuperscript) X(isSubscript) X(shape) X(fillColor) X(borderColor)  \
  X(borderStyle) X(borderWidth) X(qeltPosition) X(customWidth) X(qeltCustomWidth) X(qeltCustomHeight)          \
  X(qeltFontSize) X(qeltFontFamily) X(qeltTextColor) X(qeltHighlightColor) X(qeltIsBold) X(qeltIsItalic)         \
  X(qeltIsUnderline) X(qeltIsStrikethrough) X(qeltLineHeight) X(qeltTextAlign) X(positionX) X(positionY)         \
  X(hyperlink) X(isTodo) X(isTodoCompleted) X(tags) X(imageUrl) X(imageHeight) X(voiceMemoPath) X(equation)      \
  X(children) X(pluginData) X(qeltAnnotations)

// The enumerators and kFieldNames are expanded from the same list, so an enumerator's value is
// also the index of its name. none comes last and equals the number of names; it marks a key the
// node does not know.
enum class F : unsigned char {
#define HZ_ENUM(name) name,
  HZ_NODE_FIELDS(HZ_ENUM)
#undef HZ_ENUM
  none
};

// Each name is the JSON key itself, spelled from the list entry, so renaming an entry changes
// which key is read.
constexpr std::array kFieldNames = {
#define HZ_NAME(name) #name,
    HZ_NODE_FIELDS(HZ_NAME)
#undef HZ_NAME
};

// Names grouped by length: a lookup compares a few names of the right length.
F fieldOf(std::string_view key) {
  // No field name may be longer than this: the table has one slot per length up to it, and a
  // longer name would index past its end while the table is built. The longest now is
  // qeltIsStrikethrough, with 19 letters.
  constexpr size_t kLongest = 24;
  static const auto byLength = [] {
    std::array<std::vector<F>, kLongest + 1> t;
    for (size_t i = 0; i < kFieldNames.size(); ++i) t[std::string_view(kFieldNames[i]).size()].push_back(static_cast<F>(i));
    return t;
  }();
  if (key.size() > kLongest) return F::none;
  // A four-letter key such as "tags" is compared with text and tags alone; "size" is compared with
  // the same two and gives none.
  for (F f : byLength[key.size()]) {
    if (key == kFieldNames[static_cast<size_t>(f)]) return f;
  }
  return F::none;
}

// Must not be called with F::none, which has no entry in kFieldNames; callers return early on
// none.
const char* nameOf(F f) { return kFieldNames[static_cast<size_t>(f)]; }

// Keys whose values are kept as plain JSON in the candidate's documentKeys. appBarTitle is not
// listed because it is a node field as well, and key() gives it a role of its own.
bool isDocumentKey(std::string_view k) {
  static const std::array<std::string_view, 13> keys = {
      "summaries",       "boundaries",      "connections",         "layout",        "rootOffsetX",
      "rootOffsetY",     "passwordHash",    "customThemeColor",    "canvasGridStyle", "canvasCustomBgColor",
      "isRainbowMode",   "drawingStrokes",  "subMaps"};
  for (auto key : keys) {
    if (k == key) return true;
  }
  return false;
}

using Error = std::optional<ReadError>;

// A node being read: where it goes, where its errors go, and the key now being read.
struct NodeState {
  // Points into the output, often at an element of a parent's children vector. It stays valid
  // because a sibling is added only after this node's frame is popped, so the vector cannot grow
  // while the node is open.
  RavelNode* node = nullptr;
  // Shared by a whole reading: nested nodes, lists and values get the same slot, so one failure
  // anywhere stops the entire tree. It must be set before any node event, as the handlers
  // dereference it unchecked.
  Error* error = nullptr;
  int depth = 0;
  // The path segment of this node: "<listKey>[<index>]", or `name`, or none.
  const char* listKey = nullptr;
  size_t index = 0;
  const char* name = nullptr;
  // Set by each key event and used by the value event that follows; none makes that value be
  // ignored.
  F pending = F::none;
  bool haveId = false;
  bool haveText = false;
  bool haveX = false;
  bool haveY = false;
  // The value was a string or a container. This is only noted here, because it becomes an error in
  // nodeEnd if the other coordinate is present too.
  bool badX = false;
  bool badY = false;
  double x = 0;
  double y = 0;
  base::Json rawX;
  base::Json rawY;
};

// What a frame is reading: skip swallows a value, dom keeps one as plain JSON, and candidate is an
// object that may be a bare node, a document or, at the top, a wrapper.
enum class Kind : unsigned char { skip, dom, node, nodeList, tags, candidate };
enum class DomTarget : unsigned char { pluginData, annotations, documentKey };
// What the value after a candidate's current key is for. It is worked out afresh at every key;
// both means the value goes to documentKeys and to the node field.
enum class Role : unsigned char { nodeField, both, root, floating, documentKey, mindMap, format, backup };

// One open value on the stack. Each kind uses only its own group of fields, and the rest keep
// their defaults.
struct Frame {
  Kind kind = Kind::skip;
  int open = 0;  // skip: containers opened inside the skipped one
  NodeState n;   // node, candidate (its bare-node reading)
  // nodeList, tags
  std::vector<RavelNode>* list = nullptr;
  QStringList* tags = nullptr;
  const char* listKey = nullptr;
  // Elements met so far, refused ones included, so that an index in an error path matches the
  // position in the JSON array.
  size_t count = 0;
  Error* error = nullptr;
  // The depth its nodes will have: 0 for floatingNodes, the owner's depth plus one for children.
  int nodeDepth = 0;
  // dom
  DomTarget target = DomTarget::pluginData;
  base::Json value;
  // The containers still open inside value, outermost first. The pointers hold because only the
  // innermost container is ever added to, so no ancestor moves its elements while one of them is
  // open.
  std::vector<base::Json*> stack;
  // One key is enough for all nesting levels: a value takes it at once, and after an inner object
  // closes, the outer object sends a new key before its next value.
  std::string domKey;
  // Set for pluginData and annotations; a document key is handed to the candidate frame below
  // instead.
  RavelNode* owner = nullptr;
  // candidate
  MapCandidate* candidate = nullptr;
  int level = 0;
  Role role = Role::nodeField;
  std::string documentKey;
};

// Works in one of two modes: with out_ the top object becomes a candidate, with single_ it is read
// as exactly one node and no candidate frame is ever pushed, so out_ may stay null. Any push may
// move frames_, so a Frame or NodeState reference must not be used after one; that is why handlers
// return straight after pushing.
class Reader {
 public:
  Reader(ParsedMapText* out, bool unwrap) : out_(out), unwrap_(unwrap) { frames_.reserve(64); }
  // Reads one node (for a JSON value replayed as events).
  Reader(RavelNode* node, Error* error, int depth) : single_(node), singleError_(error), singleDepth_(depth) {}

  bool failedSingle() const { return singleError_ && singleError_->has_value(); }
  // Reports the depth without a path and keeps an error that is already there.
  void refuseTooDeep() {
    if (singleError_ && !*singleError_) *singleError_ = ReadError(ReadError::Kind::TooDeep, {});
  }

  void startObject();
  void endObject();
  void startArray();
  void endArray();
  void key(const std::string& k);
  void scalar(const base::Json& v);
  void string(const std::string& s);

 private:
  Frame& top() { return frames_.back(); }
  void pushSkip() {
    Frame f;
    f.kind = Kind::skip;
    frames_.push_back(std::move(f));
  }
  void pushNode(RavelNode* node, Error* error, int depth, const char* listKey, size_t index, const char* name);
  void pushList(std::vector<RavelNode>* list, const char* key, Error* error, int nodeDepth);
  void pushDom(bool object, DomTarget target, Error* error, RavelNode* owner, std::string key);
  void pushCandidate(MapCandidate* c, int level);

  // Records the first error of a reading, with the path of the frames above `frameIndex`.
  void record(size_t frameIndex, Error* error, ReadError e);
  void fieldError(size_t frameIndex, NodeState& s, ReadError::Kind kind, const char* key) {
    record(frameIndex, s.error, ReadError(kind, key));
  }

  void nodeKey(NodeState& s, const std::string& k);
  void nodeScalar(size_t fi, NodeState& s, const base::Json& v);
  void nodeString(size_t fi, NodeState& s, const std::string& v);
  void nodeStartContainer(size_t fi, NodeState& s, bool object);
  void nodeEnd(size_t fi, NodeState& s);

  void domStart(Frame& f, bool object);
  void domValue(Frame& f, base::Json v);
  void domEnd(size_t fi);

  ParsedMapText* out_ = nullptr;
  bool unwrap_ = false;
  RavelNode* single_ = nullptr;
  Error* singleError_ = nullptr;
  int singleDepth_ = 0;
  std::vector<Frame> frames_;
};

void Reader::pushNode(RavelNode* node, Error* error, int depth, const char* listKey, size_t index, const char* name) {
  Frame f;
  f.kind = Kind::node;
  f.n.node = node;
  f.n.error = error;
  f.n.depth = depth;
  f.n.listKey = listKey;
  f.n.index = index;
  f.n.name = name;
  frames_.push_back(std::move(f));
}

void Reader::pushList(std::vector<RavelNode>* list, const char* key, Error* error, int nodeDepth) {
  Frame f;
  f.kind = Kind::nodeList;
  f.list = list;
  f.listKey = key;
  f.error = error;
  f.nodeDepth = nodeDepth;
  // For floatingNodes this is the only place the list is emptied, so a repeated key replaces the
  // earlier list instead of adding to it.
  list->clear();
  frames_.push_back(std::move(f));
}

void Reader::pushDom(bool object, DomTarget target, Error* error, RavelNode* owner, std::string key) {
  Frame f;
  f.kind = Kind::dom;
  f.target = target;
  f.error = error;
  f.owner = owner;
  f.documentKey = std::move(key);
  f.value = object ? base::Json::object() : base::Json::array();
  frames_.push_back(std::move(f));
  // The pointer is taken only once the frame is in its place in frames_, since moving the frame
  // would leave it dangling. It stays good afterwards because nothing is pushed above a dom frame;
  // nested containers go on its own stack.
  top().stack.push_back(&top().value);
}

// Sets up the bare-node reading with nodeError as its slot. The document reading reports to
// documentError, so a document without an id fails as a node and may still succeed as a document.
void Reader::pushCandidate(MapCandidate* c, int level) {
  Frame f;
  f.kind = Kind::candidate;
  f.candidate = c;
  f.level = level;
  f.n.node = &c->node;
  f.n.error = &c->nodeError;
  frames_.push_back(std::move(f));
}

// Walks from the given frame outwards, putting each node's segment in front. A bad fontSize in the
// first child of the third floating node gets children[0] first and then floatingNodes[2] before
// it. The walk ends at a candidate, where every path starts, and passes over nodes that report to
// another slot.
void Reader::record(size_t frameIndex, Error* error, ReadError e) {
  if (!error || error->has_value()) return;
  // Node frames between the reading's start and here name the path, innermost last.
  for (size_t i = frameIndex + 1; i-- > 0;) {
    const Frame& f = frames_[i];
    if (f.kind == Kind::candidate) break;
    if (f.kind != Kind::node || f.n.error != error) continue;
    if (f.n.listKey) e.prefix(std::string(f.n.listKey) + "[" + std::to_string(f.n.index) + "]");
    else if (f.n.name) e.prefix(f.n.name);
  }
  *error = std::move(e);
}

// --- node fields ---

void Reader::nodeKey(NodeState& s, const std::string& k) {
  s.pending = fieldOf(k);
  // The lists are emptied at the key, so a repeated key replaces the earlier list and a null value
  // leaves it empty.
  switch (s.pending) {
    case F::children: s.node->children.clear(); break;
    case F::tags: s.node->tags.clear(); break;
    case F::qeltAnnotations: s.node->qeltAnnotations.clear(); break;
    default: break;
  }
}

void Reader::nodeScalar(size_t fi, NodeState& s, const base::Json& v) {
  // After the first error the node is no longer filled in, so it may be left half read; callers
  // must look at the error before using it.
  if (s.pending == F::none || s.error->has_value()) return;
  RavelNode& n = *s.node;
  const char* k = nameOf(s.pending);
  try {
    switch (s.pending) {
      case F::id:
      // Required texts: even null is refused here, unlike the optional fields below.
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
      // Null means expanded, the one flag here whose null is turned into true before readBool is
      // asked.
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
        // The raw value is kept and judged in nodeEnd, since a lone coordinate is ignored whatever
        // it holds. Clearing badX lets a repeated key with a plain value replace an earlier bad
        // one.
        s.haveX = true, s.badX = false, s.rawX = v;
        break;
      case F::positionY:
        s.haveY = true, s.badY = false, s.rawY = v;
        break;
      case F::none: break;
    }
  } catch (ReadError& e) {
    record(fi, s.error, std::move(e));
  }
}

void Reader::nodeString(size_t fi, NodeState& s, const std::string& v) {
  if (s.pending == F::none || s.error->has_value()) return;
  RavelNode& n = *s.node;
  switch (s.pending) {
    // haveId records that a string arrived, not that it has content: an empty id passes the check
    // in nodeEnd.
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
    // An unknown layout name is not an error; it falls back to treeRight as numbers, flags and
    // containers do.
    case F::branchLayout: n.branchLayout = layoutFromName(std::string_view(v)).value_or(MindMapLayout::treeRight); break;
    case F::positionX: s.haveX = true, s.badX = true; break;
    case F::positionY: s.haveY = true, s.badY = true; break;
    // Numbers, flags, colours, lists and pluginData come here: "fontSize": "12" is a WrongType
    // error, as text is not converted.
    default: fieldError(fi, s, ReadError::Kind::WrongType, nameOf(s.pending));
  }
}

void Reader::nodeStartContainer(size_t fi, NodeState& s, bool object) {
  const F f = s.pending;
  // An unknown key, or a node that has already failed, still needs a frame to swallow the
  // container's events up to its matching end.
  if (f == F::none || s.error->has_value()) return pushSkip();
  RavelNode& n = *s.node;
  switch (f) {
    case F::pluginData:
      if (object) return pushDom(true, DomTarget::pluginData, s.error, &n, {});
      break;
    case F::qeltAnnotations:
      if (!object) return pushDom(false, DomTarget::annotations, s.error, &n, {});
      break;
    case F::children:
      // The children share this node's error slot and lie one level deeper, which startObject
      // checks against kMaxDepth.
      if (!object) return pushList(&n.children, "children", s.error, s.depth + 1);
      break;
    case F::tags:
      if (!object) {
        Frame t;
        t.kind = Kind::tags;
        t.tags = &n.tags;
        t.error = s.error;
        frames_.push_back(std::move(t));
        return;
      }
      break;
    case F::branchLayout: n.branchLayout = MindMapLayout::treeRight; return pushSkip();
    case F::positionX: s.haveX = true, s.badX = true; return pushSkip();
    case F::positionY: s.haveY = true, s.badY = true; return pushSkip();
    default: break;
  }
  // Reached by fields that take no container and by those given the wrong sort, such as an object
  // for children. The error must be recorded before the push, because s lives in frames_.
  fieldError(fi, s, ReadError::Kind::WrongType, nameOf(f));
  pushSkip();
}

void Reader::nodeEnd(size_t fi, NodeState& s) {
  if (s.error->has_value()) return;
  s.pending = F::none;
  // Can be judged only at the end, as keys may come in any order. For a candidate this is also
  // what marks an object without id or text as not being a bare node.
  if (!s.haveId) return fieldError(fi, s, ReadError::Kind::MissingKey, "id");
  if (!s.haveText) return fieldError(fi, s, ReadError::Kind::MissingKey, "text");
  // The position counts only when both keys are there; then both must be numbers.
  if (s.haveX && s.haveY) {
    if (s.badX) return fieldError(fi, s, ReadError::Kind::WrongType, "positionX");
    if (s.badY) return fieldError(fi, s, ReadError::Kind::WrongType, "positionY");
    try {
      // Both numbers are read before the assignment, so a failure in either leaves position
      // untouched.
      s.node->position = QPointF(readNumber(s.rawX, "positionX"), readNumber(s.rawY, "positionY"));
    } catch (ReadError& e) {
      record(fi, s.error, std::move(e));
    }
  }
}

// --- JSON values kept as they are ---

void Reader::domStart(Frame& f, bool object) {
  // The stack already counts the outermost container, so a value may be exactly kMaxValueDepth
  // containers deep and the next one is refused.
  if (static_cast<int>(f.stack.size()) >= kMaxValueDepth) {
    // Too deep to keep: refuse it and skip the rest of this value.
    const size_t fi = frames_.size() - 1;
    const char* k = f.target == DomTarget::pluginData ? "pluginData"
                    : f.target == DomTarget::annotations ? "qeltAnnotations" : nullptr;
    record(fi, f.error, ReadError(ReadError::Kind::TooDeep, k ? std::string(k) : f.documentKey));
    const int open = static_cast<int>(f.stack.size());
    f.kind = Kind::skip;
    // With 3 containers open and a fourth refused, 4 end events are still to come. open starts at
    // 3, the first three ends bring it to 0 and the fourth pops the frame.
    f.open = open;  // the containers still open inside the skipped value, this one included
    f.value = base::Json();
    f.stack.clear();
    return;
  }
  base::Json v = object ? base::Json::object() : base::Json::array();
  base::Json* parent = f.stack.back();
  if (parent->is_object()) {
    auto& o = parent->get_ref<base::Json::object_t&>();
    base::Json& slot = o[f.domKey];
    // A key repeated inside a kept object overwrites the earlier value, so the last one wins.
    slot = std::move(v);
    f.stack.push_back(&slot);
  } else {
    auto& a = parent->get_ref<base::Json::array_t&>();
    a.push_back(std::move(v));
    f.stack.push_back(&a.back());
  }
}

void Reader::domValue(Frame& f, base::Json v) {
  base::Json* parent = f.stack.back();
  if (parent->is_object()) parent->get_ref<base::Json::object_t&>()[f.domKey] = std::move(v);
  else parent->get_ref<base::Json::array_t&>().push_back(std::move(v));
}

void Reader::domEnd(size_t fi) {
  Frame& f = frames_[fi];
  // Only the innermost container has ended; the frame stays until the outermost one does.
  f.stack.pop_back();
  if (!f.stack.empty()) return;
  // The whole value is complete: hand it over.
  Frame done = std::move(f);
  // The frame is moved out and popped first, so that the top frame is again the node or candidate
  // that owns the value. The code below relies on this for error paths and for documentKeys.
  frames_.pop_back();
  // The reading has failed, perhaps inside this very value, so the value is dropped.
  if (done.error && done.error->has_value()) return;
  switch (done.target) {
    case DomTarget::pluginData: done.owner->pluginData = std::move(done.value); break;
    case DomTarget::annotations: {
      auto& items = done.value.get_ref<base::Json::array_t&>();
      for (size_t i = 0; i < items.size(); ++i) {
        // Annotations are checked once the array is whole: a number in second place gives
        // qeltAnnotations[1], and none of the items are stored.
        if (!items[i].is_object()) {
          return record(frames_.size() - 1, done.error,
                        ReadError(ReadError::Kind::NotAnObject, "qeltAnnotations[" + std::to_string(i) + "]"));
        }
      }
      done.owner->qeltAnnotations = std::move(items);
      break;
    }
    case DomTarget::documentKey:
      frames_.back().candidate->documentKeys[done.documentKey] = std::move(done.value);
      break;
  }
}

// --- events ---

void Reader::startObject() {
  if (frames_.empty()) {
    // The starting depth comes from the caller, so a node read from inside a map can still count
    // its real depth against kMaxDepth.
    if (single_) return pushNode(single_, singleError_, singleDepth_, nullptr, 0, nullptr);
    out_->topIsObject = true;
    return pushCandidate(&out_->top, 0);
  }
  const size_t fi = frames_.size() - 1;
  Frame& f = top();
  switch (f.kind) {
    // A container inside the skipped one needs no frame, just a count, so skipping deep input does
    // not grow the stack.
    case Kind::skip: ++f.open; return;
    case Kind::dom: return domStart(f, true);
    case Kind::node: return nodeStartContainer(fi, f.n, true);
    case Kind::nodeList: {
      // Taken before the checks below, so refused elements use up an index too.
      const size_t index = f.count++;
      if (f.error->has_value()) return pushSkip();
      // Nodes at depth kMaxDepth are still accepted and the next level is refused. The path names
      // the refused element itself, since it gets no frame that record could find.
      if (f.nodeDepth > kMaxDepth) {
        record(fi, f.error, ReadError(ReadError::Kind::TooDeep, std::string(f.listKey) + "[" + std::to_string(index) + "]"));
        return pushSkip();
      }
      // Leaves (most nodes) have empty lists and get no storage at all.
      if (f.list->empty()) f.list->reserve(4);
      // Growing the vector may move earlier siblings, which is harmless because their frames are
      // gone by now.
      f.list->emplace_back();
      return pushNode(&f.list->back(), f.error, f.nodeDepth, f.listKey, index, nullptr);
    }
    case Kind::tags:
      record(fi, f.error, ReadError(ReadError::Kind::WrongType, "tags[" + std::to_string(f.count++) + "]"));
      return pushSkip();
    case Kind::candidate: {
      MapCandidate& c = *f.candidate;
      switch (f.role) {
        case Role::root:
          if (c.documentError) return pushSkip();
          // A repeated rootNode starts from a blank node, so nothing of the earlier one shows
          // through.
          c.root = RavelNode();
          return pushNode(&c.root, &c.documentError, 0, nullptr, 0, "rootNode");
        case Role::floating:
          record(fi, &c.documentError, ReadError(ReadError::Kind::WrongType, "floatingNodes"));
          return pushSkip();
        case Role::documentKey: return pushDom(true, DomTarget::documentKey, &c.documentError, nullptr, f.documentKey);
        case Role::mindMap:
          out_->mindMapIsObject = true;
          // Level 1 keeps the wrapper keys from being recognised again inside mindMap, so wrappers
          // do not nest.
          return pushCandidate(&out_->inner, 1);
        // Only the fact that backup is an object is noted; its contents are skipped.
        case Role::backup: out_->backupIsObject = true; return pushSkip();
        case Role::format: return pushSkip();
        case Role::both:
        case Role::nodeField: return nodeStartContainer(fi, f.n, true);
      }
    }
  }
}

void Reader::startArray() {
  // A text whose top value is an array can be valid JSON but fills no candidate, and topIsObject
  // stays false.
  if (frames_.empty()) return pushSkip();
  const size_t fi = frames_.size() - 1;
  Frame& f = top();
  switch (f.kind) {
    case Kind::skip: ++f.open; return;
    case Kind::dom: return domStart(f, false);
    case Kind::node: return nodeStartContainer(fi, f.n, false);
    case Kind::nodeList:
      record(fi, f.error, ReadError(ReadError::Kind::NotAnObject, std::string(f.listKey) + "[" + std::to_string(f.count++) + "]"));
      return pushSkip();
    case Kind::tags:
      record(fi, f.error, ReadError(ReadError::Kind::WrongType, "tags[" + std::to_string(f.count++) + "]"));
      return pushSkip();
    case Kind::candidate: {
      MapCandidate& c = *f.candidate;
      switch (f.role) {
        case Role::root:
          record(fi, &c.documentError, ReadError(ReadError::Kind::NotAnObject, "rootNode"));
          return pushSkip();
        case Role::floating:
          if (c.documentError) return pushSkip();
          return pushList(&c.floatingNodes, "floatingNodes", &c.documentError, 0);
        case Role::documentKey: return pushDom(false, DomTarget::documentKey, &c.documentError, nullptr, f.documentKey);
        case Role::mindMap:
        case Role::backup:
        case Role::format: return pushSkip();
        case Role::both:
        case Role::nodeField: return nodeStartContainer(fi, f.n, false);
      }
    }
  }
}

void Reader::endObject() {
  const size_t fi = frames_.size() - 1;
  Frame& f = top();
  switch (f.kind) {
    case Kind::skip:
      // Tests before it counts down: at 0 this end belongs to the skipped container itself,
      // otherwise to one nested in it.
      if (f.open-- == 0) frames_.pop_back();
      return;
    case Kind::dom: return domEnd(fi);
    case Kind::node:
    case Kind::candidate:
      // The checks must come before the pop, because f.n and the path in record both need this
      // frame.
      nodeEnd(fi, f.n);
      frames_.pop_back();
      return;
    default: return;  // arrays end with endArray
  }
}

void Reader::endArray() {
  const size_t fi = frames_.size() - 1;
  Frame& f = top();
  switch (f.kind) {
    case Kind::skip:
      if (f.open-- == 0) frames_.pop_back();
      return;
    case Kind::dom: return domEnd(fi);
    case Kind::nodeList:
    case Kind::tags: frames_.pop_back(); return;
    default: return;
  }
}

void Reader::key(const std::string& k) {
  Frame& f = top();
  switch (f.kind) {
    case Kind::dom: f.domKey = k; return;
    case Kind::node: return nodeKey(f.n, k);
    case Kind::candidate: {
      MapCandidate& c = *f.candidate;
      f.role = Role::nodeField;
      // The wrapper keys count only in the outermost object and only when unwrapping was asked
      // for; elsewhere they are unknown node keys and are ignored.
      if (f.level == 0 && unwrap_) {
        if (k == "format") f.role = Role::format;
        else if (k == "mindMap") f.role = Role::mindMap, out_->hasMindMap = true;
        else if (k == "backup") f.role = Role::backup;
      }
      // Presence is noted from the key alone, whatever value follows, so hasRootNode can be true
      // while documentError says the root is unusable.
      if (f.role == Role::nodeField) {
        if (k == "rootNode") f.role = Role::root, c.hasRootNode = true;
        else if (k == "floatingNodes") f.role = Role::floating, c.hasFloatingNodes = true;
        else if (k == "appBarTitle") f.role = Role::both, f.documentKey = k;
        else if (isDocumentKey(k)) f.role = Role::documentKey, f.documentKey = k;
        else if (k == "id") c.hasId = true;
        else if (k == "text") c.hasText = true;
      }
      // Keys meant for the document alone leave the node reading with nothing pending.
      if (f.role == Role::nodeField || f.role == Role::both) nodeKey(f.n, k);
      else f.n.pending = F::none;
      return;
    }
    default: return;
  }
}

void Reader::scalar(const base::Json& v) {
  // A lone number, flag or null as the whole text leaves the result empty, though it may be valid
  // JSON.
  if (frames_.empty()) return;
  const size_t fi = frames_.size() - 1;
  Frame& f = top();
  switch (f.kind) {
    case Kind::skip: return;
    case Kind::dom: return domValue(f, v);
    case Kind::node: return nodeScalar(fi, f.n, v);
    case Kind::nodeList:
      record(fi, f.error, ReadError(ReadError::Kind::NotAnObject, std::string(f.listKey) + "[" + std::to_string(f.count++) + "]"));
      return;
    case Kind::tags:
      record(fi, f.error, ReadError(ReadError::Kind::WrongType, "tags[" + std::to_string(f.count++) + "]"));
      return;
    case Kind::candidate: {
      MapCandidate& c = *f.candidate;
      switch (f.role) {
        case Role::root: return record(fi, &c.documentError, ReadError(ReadError::Kind::NotAnObject, "rootNode"));
        // Null is refused here as well: floatingNodes must be an array when the key is present.
        case Role::floating: return record(fi, &c.documentError, ReadError(ReadError::Kind::WrongType, "floatingNodes"));
        case Role::documentKey: c.documentKeys[f.documentKey] = v; return;
        // The document keeps the value whatever its type, while the node reading accepts only null
        // here and otherwise fails in its own slot.
        case Role::both: c.documentKeys[f.documentKey] = v; return nodeScalar(fi, f.n, v);
        case Role::format: out_->format.reset(); return;
        case Role::mindMap:
        case Role::backup: return;
        case Role::nodeField: return nodeScalar(fi, f.n, v);
      }
    }
  }
}

void Reader::string(const std::string& s) {
  if (frames_.empty()) return;
  const size_t fi = frames_.size() - 1;
  Frame& f = top();
  switch (f.kind) {
    case Kind::skip: return;
    case Kind::dom: return domValue(f, base::Json(s));
    case Kind::node: return nodeString(fi, f.n, s);
    case Kind::nodeList:
      record(fi, f.error, ReadError(ReadError::Kind::NotAnObject, std::string(f.listKey) + "[" + std::to_string(f.count++) + "]"));
      return;
    case Kind::tags:
      ++f.count;
      // After a failure the tags are counted but no longer stored.
      if (!f.error->has_value()) f.tags->append(qs(s));
      return;
    case Kind::candidate: {
      MapCandidate& c = *f.candidate;
      switch (f.role) {
        case Role::root: return record(fi, &c.documentError, ReadError(ReadError::Kind::NotAnObject, "rootNode"));
        case Role::floating: return record(fi, &c.documentError, ReadError(ReadError::Kind::WrongType, "floatingNodes"));
        case Role::documentKey: c.documentKeys[f.documentKey] = s; return;
        case Role::both: c.documentKeys[f.documentKey] = s; return nodeString(fi, f.n, s);
        case Role::format: out_->format = s; return;
        case Role::mindMap:
        case Role::backup: return;
        case Role::nodeField: return nodeString(fi, f.n, s);
      }
    }
  }
}

// The parser's events, handed to the reader.
class Sax : public nlohmann::json_sax<base::Json> {
 public:
  explicit Sax(Reader& r) : r_(r) {}
  // The handlers for values and containers return true even when a reading has failed, so the
  // parser goes on to the end and isJson speaks for the syntax of the whole text.
  bool null() override { return r_.scalar(base::Json()), true; }
  bool boolean(bool v) override { return r_.scalar(base::Json(v)), true; }
  bool number_integer(number_integer_t v) override { return r_.scalar(base::Json(v)), true; }
  bool number_unsigned(number_unsigned_t v) override { return r_.scalar(base::Json(v)), true; }
  bool number_float(number_float_t v, const string_t&) override { return r_.scalar(base::Json(v)), true; }
  bool string(string_t& v) override { return r_.string(v), true; }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return r_.startObject(), true; }
  bool key(string_t& v) override { return r_.key(v), true; }
  bool end_object() override { return r_.endObject(), true; }
  bool start_array(std::size_t) override { return r_.startArray(), true; }
  bool end_array() override { return r_.endArray(), true; }
  // Returning false ends the parse and makes sax_parse return false; the position and message are
  // not kept.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  Reader& r_;
};

// Replays a JSON value as parser events; stops once the node has failed.
void replay(const base::Json& v, Reader& r, int depth) {
  if (r.failedSingle()) return;
  // Bounds this function's own recursion, also inside values the reader merely skips. Each node
  // level takes two steps, the children array and the node object, so a node three levels down is
  // replayed at depth 6.
  if (depth > 2 * kMaxDepth + kMaxValueDepth) return r.refuseTooDeep();
  switch (v.type()) {
    case base::Json::value_t::object:
      r.startObject();
      for (const auto& [k, item] : v.get_ref<const base::Json::object_t&>()) {
        r.key(k);
        replay(item, r, depth + 1);
        // Leaves without the matching end events, so the reader's frames stay open; it must not be
        // fed again after a failure.
        if (r.failedSingle()) return;
      }
      r.endObject();
      return;
    case base::Json::value_t::array:
      r.startArray();
      for (const auto& item : v.get_ref<const base::Json::array_t&>()) {
        replay(item, r, depth + 1);
        if (r.failedSingle()) return;
      }
      r.endArray();
      return;
    case base::Json::value_t::string: r.string(v.get_ref<const std::string&>()); return;
    default: r.scalar(v); return;
  }
}

}  // namespace

ParsedMapText parseMapText(const QByteArray& utf8, bool unwrap) {
  ParsedMapText out;
  Reader reader(&out, unwrap);
  Sax sax(reader);
  // Read errors do not come out as exceptions here; they wait in the candidates. When isJson is
  // false the candidates may hold whatever was read before the syntax error.
  out.isJson = base::Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &sax);
  return out;
}

RavelNode readNode(const base::Json& json, int depth) {
  // Checked before replaying because the reader, with no frame open, would pass over a scalar
  // without recording an error.
  if (!json.is_object()) fail(ReadError::Kind::NotAnObject, nullptr);
  RavelNode node;
  Error error;
  Reader reader(&node, &error, depth);
  replay(json, reader, 0);
  // The first error is thrown and the partly filled node is discarded, so a caller gets a complete
  // node or none.
  if (error) throw *error;
  return node;
}

}  // namespace hz::mindmap::detail
