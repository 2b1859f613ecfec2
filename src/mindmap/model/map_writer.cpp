// The writers of every map record. Each record is written by one template that feeds either
// the JSON value (toJson) or the compact text (toJsonText); the two agree byte for byte.
#include "mindmap/model/json_emit.h"
#include "mindmap/model/mind_map_document.h"

namespace hz::mindmap {

using detail::DomEmitter;
using detail::TextEmitter;

namespace {

// An empty optional writes neither key nor value, while an optional holding an empty string still
// writes the key with "". The comma operator keeps both calls under the one if, so a key can't go
// out without its value.
template <class E>
void optText(E& e, const char* k, const std::optional<QString>& v) {
  if (v) e.key(k), e.text(*v);
}
template <class E>
void optReal(E& e, const char* k, const std::optional<double>& v) {
  if (v) e.key(k), e.real(*v);
}
template <class E>
void optColor(E& e, const char* k, const std::optional<Argb>& v) {
  if (v) e.key(k), e.color(*v);
}
// Writes true or nothing: false leaves no key, which matches the false default these members have
// in RavelNode. isExpanded defaults to true, so it must not go through here; emitNode writes it in
// both states.
template <class E>
void flag(E& e, const char* k, bool v) {
  if (v) e.key(k), e.boolean(true);
}
// The caller has already written the key, so a value has to follow in both branches. Unlike
// optText, an empty optional stays visible in the output as null.
template <class E>
void textOrNull(E& e, const std::optional<QString>& v) {
  if (v) e.text(*v);
  else e.null();
}
template <class E>
void colorOrNull(E& e, const std::optional<Argb>& v) {
  if (v) e.color(*v);
  else e.null();
}

// Writes one node and, through recursion, its subtree; the order of the statements is the key
// order of the output, so moving a line changes the text. `title` is non-null only for a
// document's main root. It then replaces n.appBarTitle even when the title is none: a root holding
// "A" in a document without a title is written with null.
template <class E>
void emitNode(E& e, const RavelNode& n, const std::optional<QString>* title) {
  e.beginObject();
  e.key("id"), e.text(n.id);
  e.key("text"), e.text(n.text);
  if (!n.content.isEmpty()) e.key("content"), e.text(n.content);
  if (n.branchLayout) e.key("branchLayout"), e.name(layoutName(*n.branchLayout));
  e.key("isExpanded"), e.boolean(n.isExpanded);
  e.key("colorIndex"), e.integer(n.colorIndex);
  e.key("customColorValue"), colorOrNull(e, n.customColorValue);
  e.key("appBarTitle"), textOrNull(e, title ? *title : n.appBarTitle);
  e.key("connectorStyle"), e.text(n.connectorStyle);
  optColor(e, "branchColor", n.branchColor);
  optReal(e, "branchWidth", n.branchWidth);
  optText(e, "fontFamily", n.fontFamily);
  optReal(e, "fontSize", n.fontSize);
  flag(e, "isBold", n.isBold);
  flag(e, "isItalic", n.isItalic);
  flag(e, "isStrikethrough", n.isStrikethrough);
  flag(e, "isUnderline", n.isUnderline);
  optColor(e, "textColor", n.textColor);
  optColor(e, "highlightColor", n.highlightColor);
  optText(e, "textAlign", n.textAlign);
  optReal(e, "lineHeight", n.lineHeight);
  optReal(e, "letterSpacing", n.letterSpacing);
  if (n.firstLineIndent) e.key("firstLineIndent"), e.integer(*n.firstLineIndent);
  optReal(e, "paragraphSpacing", n.paragraphSpacing);
  flag(e, "isSuperscript", n.isSuperscript);
  flag(e, "isSubscript", n.isSubscript);
  optText(e, "shape", n.shape);
  optColor(e, "fillColor", n.fillColor);
  optColor(e, "borderColor", n.borderColor);
  optText(e, "borderStyle", n.borderStyle);
  optReal(e, "borderWidth", n.borderWidth);
  optText(e, "qeltPosition", n.qeltPosition);
  optReal(e, "customWidth", n.customWidth);
  optReal(e, "qeltCustomWidth", n.qeltCustomWidth);
  optReal(e, "qeltCustomHeight", n.qeltCustomHeight);
  optReal(e, "qeltFontSize", n.qeltFontSize);
  optText(e, "qeltFontFamily", n.qeltFontFamily);
  optColor(e, "qeltTextColor", n.qeltTextColor);
  optColor(e, "qeltHighlightColor", n.qeltHighlightColor);
  flag(e, "qeltIsBold", n.qeltIsBold);
  flag(e, "qeltIsItalic", n.qeltIsItalic);
  flag(e, "qeltIsUnderline", n.qeltIsUnderline);
  flag(e, "qeltIsStrikethrough", n.qeltIsStrikethrough);
  optReal(e, "qeltLineHeight", n.qeltLineHeight);
  optText(e, "qeltTextAlign", n.qeltTextAlign);
  // Always reals, so 0 is written as 0.0.
  e.key("positionX"), e.real(n.position.x());
  e.key("positionY"), e.real(n.position.y());
  optText(e, "hyperlink", n.hyperlink);
  flag(e, "isTodo", n.isTodo);
  flag(e, "isTodoCompleted", n.isTodoCompleted);
  // An empty tag list drops the key, whereas "children" below is written as an empty array for a
  // leaf.
  if (!n.tags.isEmpty()) {
    e.key("tags"), e.beginArray();
    for (const QString& t : n.tags) e.text(t);
    e.end();
  }
  optText(e, "imageUrl", n.imageUrl);
  optReal(e, "imageHeight", n.imageHeight);
  optText(e, "voiceMemoPath", n.voiceMemoPath);
  optText(e, "equation", n.equation);
  e.key("children"), e.beginArray();
  // The nullptr lets a child keep its own appBarTitle. The recursion goes as deep as the tree.
  for (const RavelNode& c : n.children) emitNode(e, c, nullptr);
  e.end();
  // The optional is tested before it is dereferenced. A value that is not an object, or is an
  // empty object, leaves no key, so it is not kept across a write.
  if (n.pluginData && n.pluginData->is_object() && !n.pluginData->empty()) e.key("pluginData"), e.json(*n.pluginData);
  if (!n.qeltAnnotations.empty()) {
    e.key("qeltAnnotations"), e.beginArray();
    // Annotations have no emitter template here: a JSON value is built for each one, in text mode
    // too, and then passed on.
    for (const QeltAnnotation& a : n.qeltAnnotations) e.json(a.toJson());
    e.end();
  }
  e.end();
}

template <class E>
void emitConnection(E& e, const RavelConnection& c) {
  e.beginObject();
  e.key("id"), e.text(c.id);
  e.key("startNodeId"), e.text(c.startNodeId);
  e.key("endNodeId"), e.text(c.endNodeId);
  e.key("cp1x"), e.real(c.cp1.x());
  e.key("cp1y"), e.real(c.cp1.y());
  e.key("cp2x"), e.real(c.cp2.x());
  e.key("cp2y"), e.real(c.cp2.y());
  e.key("lineStyle"), e.text(c.lineStyle);
  e.key("arrowStyle"), e.text(c.arrowStyle);
  e.key("curveType"), e.text(c.curveType);
  e.key("colorValue"), colorOrNull(e, c.colorValue);
  e.key("strokeWidth"), e.real(c.strokeWidth);
  e.key("label"), textOrNull(e, c.label);
  e.end();
}

// Writes the four keys that boundaries and summaries share into an object the caller has opened
// and must close. That lets emitSummary add its own key behind them. R can be any type with these
// four members.
template <class E, class R>
void emitRun(E& e, const R& r) {
  e.key("id"), e.text(r.id);
  e.key("parentId"), e.text(r.parentId);
  e.key("startNodeId"), e.text(r.startNodeId);
  e.key("endNodeId"), e.text(r.endNodeId);
}

template <class E>
void emitBoundary(E& e, const RavelBoundary& b) {
  e.beginObject();
  emitRun(e, b);
  e.end();
}

template <class E>
void emitSummary(E& e, const RavelSummary& s) {
  e.beginObject();
  emitRun(e, s);
  e.key("summaryNode"), emitNode(e, s.summaryNode, nullptr);
  e.end();
}

// The key goes out for an empty list too, as []. `each` is called with the emitter and one item,
// so function templates passed here must be instantiated for the same E.
template <class E, class T, class Fn>
void emitList(E& e, const char* k, const std::vector<T>& items, Fn each) {
  e.key(k), e.beginArray();
  for (const T& item : items) each(e, item);
  e.end();
}

// No top-level key is conditional: missing values become null and empty lists []. The title is
// written twice, as the root's appBarTitle and as the document's own.
template <class E>
void emitDocument(E& e, const MindMapDocument& d) {
  e.beginObject();
  // The address of the optional is never null, so the document title wins over the root's own
  // appBarTitle even when it is none.
  e.key("rootNode"), emitNode(e, d.rootNode, &d.title);
  // emitNode takes a third argument that emitList doesn't supply, hence the lambda.
  emitList(e, "floatingNodes", d.floatingNodes, [](E& em, const RavelNode& n) { emitNode(em, n, nullptr); });
  emitList(e, "summaries", d.summaries, emitSummary<E>);
  emitList(e, "boundaries", d.boundaries, emitBoundary<E>);
  emitList(e, "connections", d.connections, emitConnection<E>);
  e.key("layout"), e.name(layoutName(d.layout));
  e.key("rootOffsetX"), e.real(d.rootOffsetX);
  e.key("rootOffsetY"), e.real(d.rootOffsetY);
  e.key("passwordHash"), textOrNull(e, d.passwordHash);
  e.key("customThemeColor"), colorOrNull(e, d.customThemeColor);
  e.key("canvasGridStyle"), e.integer(d.canvasGridStyle);
  e.key("canvasCustomBgColor"), colorOrNull(e, d.canvasCustomBgColor);
  e.key("isRainbowMode"), e.boolean(d.isRainbowMode);
  e.key("appBarTitle"), textOrNull(e, d.title);
  e.key("drawingStrokes"), e.beginArray();
  for (const auto& s : d.drawingStrokes) e.json(s);
  e.end();
  // A JSON object holds each id once: the first place, the last text.
  e.key("subMaps"), e.beginObject();
  const auto& maps = d.subMaps;
  // Entries (a, 1), (b, 2), (a, 3) are written as a with 3, then b with 2. At i = 0 the later a
  // replaces the value, and at i = 2 the entry is skipped because j = 0 has already matched. The
  // work grows with the square of the number of sub-maps.
  for (size_t i = 0; i < maps.size(); ++i) {
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = maps[j].first == maps[i].first;
    if (seen) continue;
    const QString* value = &maps[i].second;
    // There is no early exit: the scan must reach the end so that the last text for the id wins.
    for (size_t j = i + 1; j < maps.size(); ++j) {
      if (maps[j].first == maps[i].first) value = &maps[j].second;
    }
    e.keyText(maps[i].first), e.text(*value);
  }
  e.end();
  e.end();
}

// `fn` has to write one whole value, with each begin call matched by an end, before take() hands
// over the result.
template <class Fn>
base::Json dom(Fn fn) {
  DomEmitter e;
  fn(e);
  return e.take();
}

template <class Fn>
QByteArray compact(qsizetype expectedSize, Fn fn) {
  TextEmitter e(expectedSize);
  fn(e);
  return e.take();
}

// Counts the node itself, so a leaf gives 1 and a root with two leaves gives 3.
qsizetype countNodes(const RavelNode& n) {
  qsizetype c = 1;
  for (const RavelNode& child : n.children) c += countNodes(child);
  return c;
}

// A generous guess of a map's text size: most topics need far less.
qsizetype expectedSize(qsizetype nodes) { return 1024 + nodes * 320; }

}  // namespace

// Passes no title, so the node's own appBarTitle is written. A main root written alone can
// therefore differ from the same root inside its document's text.
base::Json RavelNode::toJson() const {
  return dom([&](DomEmitter& e) { emitNode(e, *this, nullptr); });
}
base::Json RavelConnection::toJson() const {
  return dom([&](DomEmitter& e) { emitConnection(e, *this); });
}
base::Json RavelBoundary::toJson() const {
  return dom([&](DomEmitter& e) { emitBoundary(e, *this); });
}
base::Json RavelSummary::toJson() const {
  return dom([&](DomEmitter& e) { emitSummary(e, *this); });
}
base::Json MindMapDocument::toJson() const {
  return dom([&](DomEmitter& e) { emitDocument(e, *this); });
}
// The estimate covers the nodes of all three kinds of tree. Three nodes and one connection give
// 1024 + 3 * 320 + 256 = 2240 bytes; boundaries and sub-maps add nothing to it.
QByteArray MindMapDocument::toJsonText() const {
  qsizetype nodes = countNodes(rootNode);
  for (const RavelNode& n : floatingNodes) nodes += countNodes(n);
  for (const RavelSummary& s : summaries) nodes += countNodes(s.summaryNode);
  return compact(expectedSize(nodes) + 256 * static_cast<qsizetype>(connections.size() + drawingStrokes.size()),
                 [&](TextEmitter& e) { emitDocument(e, *this); });
}
QByteArray RavelNode::toJsonText() const {
  return compact(expectedSize(countNodes(*this)), [&](TextEmitter& e) { emitNode(e, *this, nullptr); });
}

QByteArray compactJsonText(const base::Json& json) {
  // Indent -1 puts everything on one line, and false keeps non-ASCII characters unescaped. With
  // the replace handler, invalid UTF-8 becomes U+FFFD instead of making dump() throw.
  const std::string s = json.dump(-1, ' ', false, base::Json::error_handler_t::replace);
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace hz::mindmap
