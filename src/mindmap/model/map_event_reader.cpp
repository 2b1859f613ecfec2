/*
 * Turns JSON events into node trees and reports the first error of each reading with its path.
 * Events come from a parser through Sax, or from replay walking a JSON value, and both drive the
 * same Reader, which sends each one to the frame on top of its stack. A top-level object is read
 * as a bare node and as a document at once, with separate error slots, so a failure in one reading
 * leaves the other usable. Node fields are handed to the node methods, while free-form values are
 * collected as JSON and delivered when their outermost container closes.
 */
#include "mindmap/model/map_event_reader.h"

#include "base/quick_sax.h"

#include "mindmap/model/map_event_frames.h"

namespace hz::mindmap::detail {

namespace events {

namespace {

// "<key>[<index>]": the element at `index` of the list under `key`.
std::string elementPath(const char* key, size_t index) { return std::string(key) + "[" + std::to_string(index) + "]"; }
ReadError elementError(ReadError::Kind kind, const char* key, size_t index) {
  return ReadError(kind, elementPath(key, index));
}

}  // namespace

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
  // Emptied here so that a repeated list key replaces the earlier list instead of adding to it.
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
  // Taken only after the push: the address must be that of the value inside frames_, not of the
  // local one. It holds because nothing is pushed above a dom frame; nested containers go on its
  // own stack.
  top().stack.push_back(&top().value);
}

void Reader::pushCandidate(MapCandidate* c, int level) {
  Frame f;
  f.kind = Kind::candidate;
  f.candidate = c;
  f.level = level;
  // The candidate also acts as a node frame for the bare-node reading, with its own error slot.
  // Its depth stays 0 and it has no path segment.
  f.n.node = &c->node;
  f.n.error = &c->nodeError;
  frames_.push_back(std::move(f));
}

void Reader::record(size_t frameIndex, Error* error, ReadError e) {
  // Only the first error counts. Without this check, a follow-up such as a missing key would hide
  // the real cause.
  if (!error || error->has_value()) return;
  // Node frames between the reading's start and here name the path, innermost last.
  for (size_t i = frameIndex + 1; i-- > 0;) {
    const Frame& f = frames_[i];
    // Paths start at the candidate's object, so a `mindMap` wrapper doesn't show in them. For
    // fontSize in the third child of the root, the segments are added as children[2], then
    // rootNode.
    if (f.kind == Kind::candidate) break;
    if (f.kind != Kind::node || f.n.error != error) continue;
    if (f.n.listKey) e.prefix(elementPath(f.n.listKey, f.n.index));
    else if (f.n.name) e.prefix(f.n.name);
  }
  *error = std::move(e);
}

// --- JSON values kept as they are ---

void Reader::domStart(Frame& f, bool object) {
  // The stack already holds the outermost container, so kMaxValueDepth (200) nested containers are
  // kept and the 201st is refused.
  if (static_cast<int>(f.stack.size()) >= kMaxValueDepth) {
    // Too deep to keep: refuse it and skip the rest of this value.
    const size_t fi = frames_.size() - 1;
    const char* k = f.target == DomTarget::pluginData ? "pluginData"
                    : f.target == DomTarget::annotations ? "qeltAnnotations" : nullptr;
    record(fi, f.error, ReadError(ReadError::Kind::TooDeep, k ? std::string(k) : f.documentKey));
    const int open = static_cast<int>(f.stack.size());
    f.kind = Kind::skip;
    // At the limit, 200 containers are on the stack and the new one makes 201 end events to come.
    // The skip frame counts `open` down from 200 to 0 over the first 200 and is popped at the
    // 201st, so the frame below sees none of them.
    f.open = open;  // the containers still open inside the skipped value, this one included
    f.value = base::Json();
    f.stack.clear();
    return;
  }
  base::Json v = object ? base::Json::object() : base::Json::array();
  base::Json* parent = f.stack.back();
  if (parent->is_object()) {
    auto& o = parent->get_ref<base::Json::object_t&>();
    // A repeated key finds the old slot, and the assignment replaces its value: the last one wins.
    base::Json& slot = o[f.domKey];
    slot = std::move(v);
    f.stack.push_back(&slot);
  } else {
    auto& a = parent->get_ref<base::Json::array_t&>();
    a.push_back(std::move(v));
    // The address is taken after the push_back, which may move the array's elements. The array
    // gets no further elements until this one is closed and off the stack.
    f.stack.push_back(&a.back());
  }
}

void Reader::domValue(Frame& f, base::Json v) {
  // The parent is the innermost open container. For an object, domKey was set by the key event
  // just before this value.
  base::Json* parent = f.stack.back();
  if (parent->is_object()) parent->get_ref<base::Json::object_t&>()[f.domKey] = std::move(v);
  else parent->get_ref<base::Json::array_t&>().push_back(std::move(v));
}

void Reader::domEnd(size_t fi) {
  Frame& f = frames_[fi];
  // Each end event closes one level. The result is delivered only when the outermost one closes.
  f.stack.pop_back();
  if (!f.stack.empty()) return;
  // The whole value is complete: hand it over.
  Frame done = std::move(f);
  // Popped before delivery so that the last frame is the owner again: error paths start from it,
  // and a document key is stored in its candidate.
  frames_.pop_back();
  // A reading that has already failed takes no more values from here.
  if (done.error && done.error->has_value()) return;
  switch (done.target) {
    case DomTarget::pluginData: done.owner->pluginData = std::move(done.value); break;
    case DomTarget::annotations: {
      const auto& items = done.value.get_ref<const base::Json::array_t&>();
      // Built aside and moved to the node only when every item has been read, so a bad item leaves
      // no half-filled list on the node.
      std::vector<QeltAnnotation> annotations;
      annotations.reserve(items.size());
      for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].is_object()) {
          return record(frames_.size() - 1, done.error,
                        elementError(ReadError::Kind::NotAnObject, "qeltAnnotations", i));
        }
        try {
          annotations.push_back(QeltAnnotation::fromJson(items[i]));
        } catch (ReadError& e) {
          e.prefix(elementPath("qeltAnnotations", i));
          return record(frames_.size() - 1, done.error, std::move(e));
        }
      }
      done.owner->qeltAnnotations = std::move(annotations);
      break;
    }
    case DomTarget::documentKey:
      // The frame below a documentKey value is the candidate that pushed it.
      frames_.back().candidate->documentKeys[done.documentKey] = std::move(done.value);
      break;
  }
}

// --- events ---

void Reader::startObject() {
  if (frames_.empty()) {
    // The single node is entered without a depth check of its own; its children are checked when
    // their list is read.
    if (single_) return pushNode(single_, singleError_, singleDepth_, nullptr, 0, nullptr);
    out_->topIsObject = true;
    return pushCandidate(&out_->top, 0);
  }
  const size_t fi = frames_.size() - 1;
  Frame& f = top();
  switch (f.kind) {
    case Kind::skip: ++f.open; return;
    case Kind::dom: return domStart(f, true);
    case Kind::node: return nodeStartContainer(fi, f.n, true);
    case Kind::nodeList: {
      // The index advances for refused and skipped elements too, so an error path gives the
      // position in the JSON array.
      const size_t index = f.count++;
      if (f.error->has_value()) return pushSkip();
      if (f.nodeDepth > kMaxDepth) {
        record(fi, f.error, elementError(ReadError::Kind::TooDeep, f.listKey, index));
        return pushSkip();
      }
      // Leaves (most nodes) have empty lists and get no storage at all.
      if (f.list->empty()) f.list->reserve(4);
      // Growing the list may move the earlier siblings, but their frames are closed by now. The
      // new element stays put while it is being read, since the list grows only when its own frame
      // is back on top.
      f.list->emplace_back();
      return pushNode(&f.list->back(), f.error, f.nodeDepth, f.listKey, index, nullptr);
    }
    case Kind::tags:
      // An element of the wrong type still needs a frame: the skip frame takes its events up to
      // the matching end.
      record(fi, f.error, elementError(ReadError::Kind::WrongType, "tags", f.count++));
      return pushSkip();
    case Kind::candidate: {
      MapCandidate& c = *f.candidate;
      switch (f.role) {
        case Role::root:
          if (c.documentError) return pushSkip();
          // Starts from a fresh node, so a repeated rootNode keeps nothing of the earlier one.
          c.root = RavelNode();
          return pushNode(&c.root, &c.documentError, 0, nullptr, 0, "rootNode");
        case Role::floating:
          // The error goes to the document reading only; the bare-node reading carries on.
          record(fi, &c.documentError, ReadError(ReadError::Kind::WrongType, "floatingNodes"));
          return pushSkip();
        case Role::documentKey: return pushDom(true, DomTarget::documentKey, &c.documentError, nullptr, f.documentKey);
        case Role::mindMap:
          out_->mindMapIsObject = true;
          // Level 1 keeps the wrapper keys from being looked for again inside mindMap.
          return pushCandidate(&out_->inner, 1);
        case Role::backup: out_->backupIsObject = true; return pushSkip();
        case Role::format: return pushSkip();
        case Role::both:
        case Role::nodeField: return nodeStartContainer(fi, f.n, true);
      }
    }
  }
}

void Reader::startArray() {
  // A top-level array is skipped whole, and topIsObject stays false.
  if (frames_.empty()) return pushSkip();
  const size_t fi = frames_.size() - 1;
  Frame& f = top();
  switch (f.kind) {
    case Kind::skip: ++f.open; return;
    case Kind::dom: return domStart(f, false);
    case Kind::node: return nodeStartContainer(fi, f.n, false);
    case Kind::nodeList:
      record(fi, f.error, elementError(ReadError::Kind::NotAnObject, f.listKey, f.count++));
      return pushSkip();
    case Kind::tags:
      record(fi, f.error, elementError(ReadError::Kind::WrongType, "tags", f.count++));
      return pushSkip();
    case Kind::candidate: {
      MapCandidate& c = *f.candidate;
      switch (f.role) {
        case Role::root:
          record(fi, &c.documentError, ReadError(ReadError::Kind::NotAnObject, "rootNode"));
          return pushSkip();
        case Role::floating:
          if (c.documentError) return pushSkip();
          // Floating nodes are roots of their own trees, so they start at depth 0 like rootNode.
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
      // Tests before counting down: at 0 this end event belongs to the skipped container itself.
      // With one container nested inside, the first end takes `open` from 1 to 0 and the second
      // pops the frame.
      if (f.open-- == 0) frames_.pop_back();
      return;
    case Kind::dom: return domEnd(fi);
    case Kind::node:
    case Kind::candidate:
      // Must run before the pop: the checks use this frame's state, and record needs the frame to
      // add its path segment.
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
      // The role holds for one key only, so it is set back before each key is matched.
      f.role = Role::nodeField;
      // Wrapper keys count only at the top level and only when unwrapping was asked for. Otherwise
      // they go through the ordinary key checks below.
      if (f.level == 0 && unwrap_) {
        if (k == "format") f.role = Role::format;
        else if (k == "mindMap") f.role = Role::mindMap, out_->hasMindMap = true;
        else if (k == "backup") f.role = Role::backup;
      }
      if (f.role == Role::nodeField) {
        if (k == "rootNode") f.role = Role::root, c.hasRootNode = true;
        else if (k == "floatingNodes") f.role = Role::floating, c.hasFloatingNodes = true;
        else if (k == "appBarTitle") f.role = Role::both, f.documentKey = k;
        else if (isDocumentKey(k)) f.role = Role::documentKey, f.documentKey = k;
        else if (k == "id") c.hasId = true;
        else if (k == "text") c.hasText = true;
      }
      if (f.role == Role::nodeField || f.role == Role::both) nodeKey(f.n, k);
      else f.n.pending = F::none;
      return;
    }
    default: return;
  }
}

void Reader::scalar(const base::Json& v) {
  // With no frame open, the whole text is one plain value: there is nothing to build and
  // topIsObject stays false.
  if (frames_.empty()) return;
  const size_t fi = frames_.size() - 1;
  Frame& f = top();
  switch (f.kind) {
    case Kind::skip: return;
    case Kind::dom: return domValue(f, v);
    case Kind::node: return nodeScalar(fi, f.n, v);
    case Kind::nodeList:
      record(fi, f.error, elementError(ReadError::Kind::NotAnObject, f.listKey, f.count++));
      return;
    case Kind::tags:
      record(fi, f.error, elementError(ReadError::Kind::WrongType, "tags", f.count++));
      return;
    case Kind::candidate: {
      MapCandidate& c = *f.candidate;
      switch (f.role) {
        case Role::root: return record(fi, &c.documentError, ReadError(ReadError::Kind::NotAnObject, "rootNode"));
        case Role::floating: return record(fi, &c.documentError, ReadError(ReadError::Kind::WrongType, "floatingNodes"));
        case Role::documentKey: c.documentKeys[f.documentKey] = v; return;
        // The document keeps the value as it is, whatever its type, while the node checks the type
        // and may record an error.
        case Role::both: c.documentKeys[f.documentKey] = v; return nodeScalar(fi, f.n, v);
        // Only a string counts as a format. A later value of another plain type also clears an
        // earlier string.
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
      record(fi, f.error, elementError(ReadError::Kind::NotAnObject, f.listKey, f.count++));
      return;
    case Kind::tags:
      // Counted even after an error, to keep the index in step with the array.
      ++f.count;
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

namespace {

// The parser's events, handed to the reader.
class Sax : public nlohmann::json_sax<base::Json> {
 public:
  explicit Sax(Reader& r) : r_(r) {}
  // The handlers return true even when the reader has recorded an error. Parsing thus goes on to
  // the end, which is what lets isJson speak for the whole text and the other reading finish.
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
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  Reader& r_;
};

// Replays a JSON value as parser events; stops once the node has failed.
void replay(const base::Json& v, Reader& r, int depth) {
  // After a failure the open frames are simply left as they are; no end events follow, and the
  // reader must not be used again.
  if (r.failedSingle()) return;
  // Bounds this function's own recursion, also under keys the reader skips and sets no depth limit
  // for. A node level takes two JSON levels, the children array and the object in it, hence the
  // factor 2.
  if (depth > 2 * kMaxDepth + kMaxValueDepth) return r.refuseTooDeep();
  switch (v.type()) {
    case base::Json::value_t::object:
      r.startObject();
      for (const auto& [k, item] : v.get_ref<const base::Json::object_t&>()) {
        r.key(k);
        replay(item, r, depth + 1);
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

}  // namespace events

using events::Error;
using events::Reader;
using events::Sax;
using events::replay;

ParsedMapText parseMapText(const QByteArray& utf8, bool unwrap) {
  {
    // The quick attempt has its own result and reader in an inner scope. If it ends unsure, what
    // it built so far is thrown away, so no half-read state or early error gets into the second
    // attempt.
    ParsedMapText out;
    Reader reader(&out, unwrap);
    Sax sax(reader);
    const base::QuickSax quick = base::quickSaxParse(utf8.constBegin(), utf8.constEnd(), sax);
    if (quick != base::QuickSax::unsure) {
      out.isJson = quick == base::QuickSax::done;
      return out;
    }
  }
  // Read afresh by nlohmann's parser, with its own view of what is JSON.
  ParsedMapText out;
  Reader reader(&out, unwrap);
  Sax sax(reader);
  out.isJson = base::Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &sax);
  return out;
}

RavelNode readNode(const base::Json& json, int depth) {
  // Checked up front because the reader, when set up for one node, expects its first event to open
  // an object.
  if (!json.is_object()) fail(ReadError::Kind::NotAnObject, nullptr);
  RavelNode node;
  Error error;
  // `depth` is the node's place in its tree, so its children count from depth + 1. The 0 given to
  // replay is separate and counts JSON levels from this value.
  Reader reader(&node, &error, depth);
  replay(json, reader, 0);
  // The reader collects errors instead of throwing; here the collected one becomes an exception,
  // and the partly filled node is dropped.
  if (error) throw *error;
  return node;
}

}  // namespace hz::mindmap::detail
