/*
 * State for building a mind map from a stream of JSON events. A Reader keeps a stack of frames
 * with the innermost open container on top, and the kind of that top frame decides how an event is
 * handled. A start event pushes a frame or deepens the one on top, and the matching end event
 * undoes this. Frames don't own the nodes they fill: they point to nodes and lists held elsewhere,
 * and to one error slot that a whole reading shares, so the first error stays and later ones are
 * dropped.
 */
#pragma once

// The map reader's frames (internal): one frame per JSON container being read.
#include "base/json.h"
#include "mindmap/model/json_fields.h"
#include "mindmap/model/ravel_node.h"
#include "mindmap/model/read_error.h"

#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hz::mindmap::detail {
struct MapCandidate;
struct ParsedMapText;
}  // namespace hz::mindmap::detail

namespace hz::mindmap::detail::events {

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

// Values follow the order of HZ_NODE_FIELDS, so each one indexes the name tables built from the
// same list. `none` comes last and has no name there.
enum class F : unsigned char {
#define HZ_ENUM(name) name,
  HZ_NODE_FIELDS(HZ_ENUM)
#undef HZ_ENUM
  none
};

F fieldOf(std::string_view key);
const char* nameOf(F f);
bool isDocumentKey(std::string_view key);

using Error = std::optional<ReadError>;

// A node being read: where it goes, where its errors go, and the key now being read.
struct NodeState {
  RavelNode* node = nullptr;
  Error* error = nullptr;
  int depth = 0;
  // The path segment of this node: "<listKey>[<index>]", or `name`, or none.
  const char* listKey = nullptr;
  size_t index = 0;
  const char* name = nullptr;
  F pending = F::none;
  bool haveId = false;
  bool haveText = false;
  // haveX and haveY are set by any value for the key, badX and badY when the latest value was a
  // string or a container. Other values wait in rawX and rawY, because a wrong one matters only if
  // the other key turns up too, and that is known only in nodeEnd.
  bool haveX = false;
  bool haveY = false;
  bool badX = false;
  bool badY = false;
  double x = 0;
  double y = 0;
  base::Json rawX;
  base::Json rawY;
};

enum class Kind : unsigned char { skip, dom, node, nodeList, tags, candidate };
enum class DomTarget : unsigned char { pluginData, annotations, documentKey };
// Where a candidate frame sends the value of its current key. `both` is used for appBarTitle,
// which belongs to the bare node and to the document.
enum class Role : unsigned char { nodeField, both, root, floating, documentKey, mindMap, format, backup };

struct Frame {
  Kind kind = Kind::skip;
  int open = 0;  // skip: containers opened inside the skipped one
  NodeState n;   // node, candidate (its bare-node reading)
  // nodeList, tags
  std::vector<RavelNode>* list = nullptr;
  QStringList* tags = nullptr;
  const char* listKey = nullptr;
  size_t count = 0;
  Error* error = nullptr;
  int nodeDepth = 0;
  // dom
  DomTarget target = DomTarget::pluginData;
  base::Json value;
  // The path from `value` down to the innermost open container. Only the last container on it is
  // ever added to, so the pointers to the open ones stay valid.
  std::vector<base::Json*> stack;
  std::string domKey;
  RavelNode* owner = nullptr;
  // candidate
  MapCandidate* candidate = nullptr;
  int level = 0;
  Role role = Role::nodeField;
  std::string documentKey;
};

class Reader {
 public:
  Reader(ParsedMapText* out, bool unwrap) : out_(out), unwrap_(unwrap) { frames_.reserve(64); }
  // Reads one node (for a JSON value replayed as events).
  Reader(RavelNode* node, Error* error, int depth) : single_(node), singleError_(error), singleDepth_(depth) {}

  // False while reading text, where no singleError_ is set: there an error is kept in the
  // candidate and reading goes on.
  bool failedSingle() const { return singleError_ && singleError_->has_value(); }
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
  // Needs an open frame. The reference dies when a push makes frames_ reallocate, so callers
  // finish with it, or pass on what they need by value, before they push.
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

}  // namespace hz::mindmap::detail::events
