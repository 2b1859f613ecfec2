#include "mindmap/model/document_reader.h"

#include "mindmap/model/json_fields.h"
#include "mindmap/model/map_event_reader.h"

#include <cmath>
#include <limits>

namespace hz::mindmap {

using namespace detail;

namespace {

const QString kMechanismTitle = QStringLiteral("机制推导");

const Json* member(const Object& o, const char* key) {
  const auto it = o.find(key);
  return it == o.end() ? nullptr : &it->second;
}

template <class T, class Read>
std::vector<T> readList(const Json& v, const char* key, Read read) {
  if (!v.is_array()) fail(ReadError::Kind::WrongType, key);
  const auto& arr = v.get_ref<const Json::array_t&>();
  std::vector<T> out;
  out.reserve(arr.size());
  for (size_t i = 0; i < arr.size(); ++i) {
    try {
      if (!arr[i].is_object()) fail(ReadError::Kind::NotAnObject, nullptr);
      out.push_back(read(arr[i]));
    } catch (ReadError& e) {
      e.prefix(std::string(key) + "[" + std::to_string(i) + "]");
      throw;
    }
  }
  return out;
}

bool isMechanism(const std::optional<MindMapLayout>& requested, const QString& title, const RavelNode& root) {
  if (requested && isLogicLayout(*requested)) return true;
  return title.contains(kMechanismTitle) || root.text.contains(kMechanismTitle) ||
         (root.appBarTitle && root.appBarTitle->contains(kMechanismTitle));
}

// The fallback for a document whose layout value is missing or unknown.
MindMapLayout documentLayoutFallback(const std::optional<MindMapLayout>& requested, const QString& title,
                                     const RavelNode& root) {
  if (isMechanism(requested, title, root)) return MindMapLayout::logicDown;
  return requested.value_or(MindMapLayout::treeRight);
}

// The layout of a bare node or an outline.
MindMapLayout bareLayout(const std::optional<MindMapLayout>& requested, const QString& title,
                         const RavelNode& root) {
  if (requested) return *requested;
  return isMechanism(requested, title, root) ? MindMapLayout::logicDown : MindMapLayout::treeRight;
}

// The document keys besides the trees. `opening` selects the opening reader's rules.
void applyDocumentKeys(const Object& o, MindMapDocument& doc, bool opening,
                       const std::optional<MindMapLayout>& requested, const QString& title) {
  const Json* v = member(o, "summaries");
  doc.summaries = v ? readList<RavelSummary>(*v, "summaries", RavelSummary::fromJson) : std::vector<RavelSummary>{};
  v = member(o, "boundaries");
  doc.boundaries =
      v ? readList<RavelBoundary>(*v, "boundaries", RavelBoundary::fromJson) : std::vector<RavelBoundary>{};
  v = member(o, "connections");
  doc.connections =
      v ? readList<RavelConnection>(*v, "connections", RavelConnection::fromJson) : std::vector<RavelConnection>{};

  v = member(o, "layout");
  const auto layout = v ? layoutFromDocumentValue(*v) : std::nullopt;
  doc.layout = layout ? *layout : documentLayoutFallback(requested, title, doc.rootNode);

  const Json* x = member(o, "rootOffsetX");
  const Json* y = member(o, "rootOffsetY");
  if (x && y) {
    doc.rootOffsetX = readNumber(*x, "rootOffsetX");
    doc.rootOffsetY = readNumber(*y, "rootOffsetY");
  } else if (!opening) {
    doc.rootOffsetX = 0;
    doc.rootOffsetY = 0;
  }
  if ((v = member(o, "passwordHash"))) doc.passwordHash = readOptString(*v, "passwordHash");
  v = member(o, "customThemeColor");
  doc.customThemeColor = v ? readOptColor(*v, "customThemeColor") : std::nullopt;
  if ((v = member(o, "canvasGridStyle"))) {
    const double grid = std::trunc(readNumber(*v, "canvasGridStyle"));
    if (grid > std::numeric_limits<int>::max() || grid < std::numeric_limits<int>::min()) {
      fail(ReadError::Kind::OutOfRange, "canvasGridStyle");
    }
    doc.canvasGridStyle = static_cast<int>(grid);
  }
  v = member(o, "canvasCustomBgColor");
  doc.canvasCustomBgColor = v ? readOptColor(*v, "canvasCustomBgColor") : std::nullopt;
  if ((v = member(o, "isRainbowMode"))) doc.isRainbowMode = readBool(*v, "isRainbowMode");

  v = member(o, "drawingStrokes");
  doc.drawingStrokes.clear();
  if (v && v->is_array()) {
    for (size_t i = 0; i < v->size(); ++i) {
      if (!(*v)[i].is_object()) {
        fail(ReadError::Kind::NotAnObject, ("drawingStrokes[" + std::to_string(i) + "]").c_str());
      }
      doc.drawingStrokes.push_back((*v)[i]);
    }
  }
  if (opening) {
    doc.subMaps.clear();
    v = member(o, "subMaps");
    if (v && v->is_object()) {
      for (const auto& [id, value] : v->get_ref<const Object&>()) {
        doc.subMaps.emplace_back(qs(id), value.is_string() ? qs(value.get_ref<const std::string&>())
                                                             : qs(value.dump()));
      }
    }
  }
}

// Takes a candidate's document reading: its trees, then the other keys.
void takeDocument(MapCandidate& c, MindMapDocument& doc, bool opening, const std::optional<MindMapLayout>& requested,
                  const QString& title) {
  if (c.documentError) throw *c.documentError;
  doc.rootNode = std::move(c.root);
  doc.floatingNodes = c.hasFloatingNodes ? std::move(c.floatingNodes) : std::vector<RavelNode>{};
  applyDocumentKeys(c.documentKeys.get_ref<const Object&>(), doc, opening, requested, title);
}

QString nonEmpty(const std::optional<QString>& s) { return s ? *s : QString(); }

ReadResult<OpenedDocument> fallBackToText(const QString& raw, const OpenOptions& options) {
  OpenedDocument out;
  MindMapDocument& doc = out.document;
  const QString title = options.fallbackTitle ? *options.fallbackTitle : options.title;
  doc.title = options.title;
  if (options.buildSubMap && containsArrow(raw)) {
    if (auto tree = options.buildSubMap(title, raw)) {
      doc.rootNode = std::move(*tree);
      doc.layout = MindMapLayout::logicDown;
      if (!doc.rootNode.text.isEmpty()) doc.title = doc.rootNode.text;
      out.shape = OpenedShape::arrowChain;
      return out;
    }
  }
  doc.rootNode = RavelNode::fromMarkdown(raw, title);
  doc.layout = bareLayout(options.requestedLayout, options.title, doc.rootNode);
  out.shape = OpenedShape::markdownOutline;
  return out;
}

bool startsLikeObject(const QByteArray& utf8) {
  for (char c : utf8) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    return c == '{';
  }
  return false;
}

}  // namespace

bool containsArrow(const QString& text) {
  return text.contains(QChar(0x2192)) || text.contains(QLatin1String("->")) || text.contains(QLatin1String("=>")) ||
         text.contains(QChar(0x21D2));
}

ReadResult<OpenedDocument> openDocument(const QString& text, const OpenOptions& options, bool* backupFile) {
  return openDocument(text.toUtf8(), options, backupFile);
}

ReadResult<OpenedDocument> openDocument(const QByteArray& utf8, const OpenOptions& options, bool* backupFile) {
  ParsedMapText parsed = parseMapText(utf8, true);
  if (backupFile) *backupFile = parsed.isJson && parsed.topIsObject && parsed.format == "qmind" && parsed.backupIsObject;
  if (!parsed.isJson) {
    // A damaged map file is no outline: reading it as one would let a save replace it.
    if (startsLikeObject(utf8)) return ReadError(ReadError::Kind::NotJson, {});
    return fallBackToText(QString::fromUtf8(utf8), options);
  }

  OpenedDocument out;
  MapCandidate* c = parsed.topIsObject ? &parsed.top : nullptr;
  if (parsed.topIsObject && parsed.format == "qmind" && parsed.hasMindMap) {
    out.qmindWrapper = true;
    out.backup = parsed.backupIsObject;
    if (!parsed.mindMapIsObject) return ReadError(ReadError::Kind::NotAnObject, "mindMap");
    c = &parsed.inner;
  }
  const bool declaresMap = c && (c->hasRootNode || c->hasId || c->hasText);
  if (!out.qmindWrapper && !declaresMap) return fallBackToText(QString::fromUtf8(utf8), options);

  MindMapDocument& doc = out.document;
  try {
    if (c->hasRootNode) {
      takeDocument(*c, doc, true, options.requestedLayout, options.title);
      out.shape = OpenedShape::document;
    } else {
      if (c->nodeError) throw *c->nodeError;
      doc.rootNode = std::move(c->node);
      doc.layout = bareLayout(options.requestedLayout, options.title, doc.rootNode);
      out.shape = OpenedShape::bareNode;
    }
  } catch (ReadError& e) {
    if (out.qmindWrapper) e.prefix("mindMap");
    return e;
  }
  makeAnnotationIdsUnique(doc);
  // A lone topic that is an arrow chain becomes a logic sub-map.
  if (doc.rootNode.children.empty() && options.buildSubMap && containsArrow(doc.rootNode.text)) {
    if (auto tree = options.buildSubMap(kMechanismTitle, doc.rootNode.text)) {
      doc.rootNode = std::move(*tree);
      doc.layout = MindMapLayout::logicDown;
      out.shape = OpenedShape::arrowChain;
    }
  }
  const QString rootTitle = nonEmpty(doc.rootNode.appBarTitle);
  if (!rootTitle.isEmpty()) doc.title = rootTitle;
  else if (!doc.rootNode.text.isEmpty()) doc.title = doc.rootNode.text;
  else if (options.fallbackTitle && !options.fallbackTitle->isEmpty()) doc.title = *options.fallbackTitle;
  else doc.title = options.title;
  return out;
}

ReadResult<MindMapDocument> restoreSnapshot(const QByteArray& utf8, const MindMapDocument& current,
                                            std::optional<MindMapLayout> requestedLayout) {
  ParsedMapText parsed = parseMapText(utf8, false);
  if (!parsed.isJson) return ReadError(ReadError::Kind::NotJson, {});
  if (!parsed.topIsObject) return ReadError(ReadError::Kind::NotAnObject, {});
  MapCandidate& c = parsed.top;
  MindMapDocument doc = current;
  try {
    if (c.hasRootNode) {
      takeDocument(c, doc, false, requestedLayout, nonEmpty(current.title));
      const Json* t = member(c.documentKeys.get_ref<const Object&>(), "appBarTitle");
      if (t && t->is_string() && !t->get_ref<const std::string&>().empty()) {
        doc.title = qs(t->get_ref<const std::string&>());
      }
    } else {
      if (c.nodeError) throw *c.nodeError;
      doc.rootNode = std::move(c.node);
      doc.floatingNodes.clear();
      doc.summaries.clear();
      doc.layout = requestedLayout.value_or(MindMapLayout::treeRight);
      doc.rootOffsetX = 0;
      doc.rootOffsetY = 0;
    }
  } catch (const ReadError& e) {
    return e;
  }
  if (doc.rootNode.appBarTitle && !doc.rootNode.appBarTitle->isEmpty()) doc.title = doc.rootNode.appBarTitle;
  return doc;
}

}  // namespace hz::mindmap
