/*
 * Turns HTML source into a tree that can be searched and pruned, with the main repairs browsers
 * make to sloppy markup. Document::parse scans the source once and hands text, start tags and end
 * tags to TreeBuilder, whose stack of open elements decides where each node goes. Parents own
 * their children, while parent links, the stack and search results are raw pointers, valid only as
 * long as the node stays in the tree. Searches use explicit stacks and return document order; the
 * removal methods free what they detach.
 */
#include "assistant/notebooks/html_document.h"

#include <algorithm>
#include <unordered_set>

#include <QHash>
#include <QSet>

namespace hz::assistant::html {

namespace {

using Names = QSet<QString>;

// Builds the lookup sets below, each a function-local static filled on first use. Element names
// have to be in lower case here, because parse lowers tag names before they are looked up and the
// sets compare exactly.
Names names(std::initializer_list<const char*> list) {
  Names out;
  for (const char* n : list) out.insert(QString::fromLatin1(n));
  return out;
}

// startTag adds these to the tree but does not open them, so what follows a "br" becomes its
// sibling, not its child.
const Names& voidElements() {
  static const Names s = names({"area", "base", "br", "col", "embed", "hr", "img", "input", "keygen", "link", "meta",
                                "param", "source", "track", "wbr"});
  return s;
}

// Their content is text up to the matching end tag.
const Names& rawTextElements() {
  static const Names s = names({"script", "style", "xmp", "iframe", "noembed", "noframes", "noscript", "plaintext"});
  return s;
}
// Text with character references, but no tags.
const Names& rcdataElements() {
  static const Names s = names({"title", "textarea"});
  return s;
}

// These go under the head only while no body exists. Once the body has started, they are placed
// where they occur.
const Names& headElements() {
  static const Names s = names({"base", "basefont", "bgsound", "link", "meta", "title", "style", "script", "noscript",
                                "template"});
  return s;
}

// A start tag of these closes an open paragraph.
const Names& closesParagraph() {
  static const Names s = names({"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div",
                                "dl", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5",
                                "h6", "header", "hgroup", "hr", "main", "menu", "nav", "ol", "p", "pre", "section",
                                "summary", "table", "ul", "li", "dd", "dt", "listing", "xmp", "plaintext"});
  return s;
}

// A heading that starts while another heading is the current element closes that one, so headings
// do not nest directly.
const Names& headings() {
  static const Names s = names({"h1", "h2", "h3", "h4", "h5", "h6"});
  return s;
}

// Elements an end tag of an inline element does not reach across.
const Names& special() {
  static const Names s = names(
      {"address", "applet", "area", "article", "aside", "base", "basefont", "bgsound", "blockquote", "body", "br",
       "button", "caption", "center", "col", "colgroup", "dd", "details", "dir", "div", "dl", "dt", "embed", "fieldset",
       "figcaption", "figure", "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head",
       "header", "hgroup", "hr", "html", "iframe", "img", "input", "li", "link", "listing", "main", "marquee", "menu",
       "meta", "nav", "noembed", "noframes", "noscript", "object", "ol", "p", "param", "plaintext", "pre", "script",
       "section", "select", "source", "style", "summary", "table", "tbody", "td", "template", "textarea", "tfoot", "th",
       "thead", "title", "tr", "track", "ul", "wbr", "xmp"});
  return s;
}

// Where a search for an open element stops.
const Names& scopeMarkers() {
  static const Names s = names({"html", "table", "td", "th", "caption", "marquee", "object", "applet", "template"});
  return s;
}

// Keys have neither "&" nor ";" and are case sensitive: "Alpha" and "alpha" are different letters.
const QHash<QString, char32_t>& namedEntities() {
  static const QHash<QString, char32_t> table = [] {
    QHash<QString, char32_t> t;
    // U+00A0 to U+00FF in order.
    static const char* latin1[] = {
        "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
        "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
        "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
        "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
        "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
        "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
        "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
        "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
        "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
    // The position in the list gives the code point, so the order must not change: "copy" is entry
    // 9 and becomes 0xA0 + 9 = 0xA9.
    for (int i = 0; i < 96; ++i) t.insert(QString::fromLatin1(latin1[i]), char32_t(0xA0 + i));
    // Greek capitals from U+0391 and small letters from U+03B1 (U+03A2 is unassigned).
    static const char* greek[] = {"alpha", "beta", "gamma",   "delta", "epsilon", "zeta", "eta", "theta",
                                  "iota",  "kappa", "lambda", "mu",    "nu",      "xi",   "omicron", "pi",
                                  "rho",   "sigmaf", "sigma", "tau",   "upsilon", "phi",  "chi", "psi", "omega"};
    for (int i = 0; i < 25; ++i) {
      const QString small = QString::fromLatin1(greek[i]);
      t.insert(small, char32_t(0x3B1 + i));
      // The capital's name is the small one's with its first letter raised, 0x20 code points
      // lower. "sigmaf" is entry 17 and would land on the unassigned 0x391 + 17 = 0x3A2, so it
      // gets no capital but keeps its slot, which puts "sigma" at 0x3C3.
      if (small != QLatin1String("sigmaf")) t.insert(small.left(1).toUpper() + small.mid(1), char32_t(0x391 + i));
    }
    static const std::pair<const char*, char32_t> others[] = {
        {"quot", 34},     {"amp", 38},      {"apos", 39},     {"lt", 60},       {"gt", 62},       {"OElig", 338},
        {"oelig", 339},   {"Scaron", 352},  {"scaron", 353},  {"Yuml", 376},    {"fnof", 402},    {"circ", 710},
        {"tilde", 732},   {"thetasym", 977}, {"ensp", 8194},  {"emsp", 8195},   {"thinsp", 8201}, {"zwnj", 8204},
        {"zwj", 8205},    {"lrm", 8206},    {"rlm", 8207},    {"ndash", 8211},  {"mdash", 8212},  {"lsquo", 8216},
        {"rsquo", 8217},  {"sbquo", 8218},  {"ldquo", 8220},  {"rdquo", 8221},  {"bdquo", 8222},  {"dagger", 8224},
        {"Dagger", 8225}, {"bull", 8226},   {"hellip", 8230}, {"permil", 8240}, {"prime", 8242},  {"Prime", 8243},
        {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254},  {"frasl", 8260},  {"euro", 8364},   {"trade", 8482},
        {"larr", 8592},   {"uarr", 8593},   {"rarr", 8594},   {"darr", 8595},   {"harr", 8596},   {"lArr", 8656},
        {"uArr", 8657},   {"rArr", 8658},   {"dArr", 8659},   {"hArr", 8660},   {"forall", 8704}, {"part", 8706},
        {"exist", 8707},  {"empty", 8709},  {"nabla", 8711},  {"isin", 8712},   {"notin", 8713},  {"ni", 8715},
        {"prod", 8719},   {"sum", 8721},    {"minus", 8722},  {"lowast", 8727}, {"radic", 8730},  {"prop", 8733},
        {"infin", 8734},  {"ang", 8736},    {"and", 8743},    {"or", 8744},     {"cap", 8745},    {"cup", 8746},
        {"int", 8747},    {"there4", 8756}, {"sim", 8764},    {"cong", 8773},   {"asymp", 8776},  {"ne", 8800},
        {"equiv", 8801},  {"le", 8804},     {"ge", 8805},     {"sub", 8834},    {"sup", 8835},    {"sube", 8838},
        {"supe", 8839},   {"oplus", 8853},  {"otimes", 8855}, {"perp", 8869},   {"sdot", 8901},   {"loz", 9674},
        {"spades", 9824}, {"clubs", 9827},  {"hearts", 9829}, {"diams", 9830}};
    for (const auto& [n, c] : others) t.insert(QString::fromLatin1(n), c);
    return t;
  }();
  return table;
}

// Old browsers' readings of C1 code points in numeric references (windows-1252).
char32_t fixNumeric(char32_t c) {
  static const char16_t c1[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                  0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                  0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  // Zero, values past the Unicode range and lone surrogates are not characters and become U+FFFD.
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  // Example: reference 128 is 0x80, entry 0, and reads as U+20AC, the euro sign. Unassigned
  // positions such as 0x81 map to themselves.
  if (c >= 0x80 && c <= 0x9F) return c1[c - 0x80];
  return c;
}

bool isAsciiAlpha(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiAlnum(QChar c) { return isAsciiAlpha(c) || (c >= u'0' && c <= u'9'); }
// ASCII blanks only. A no-break space is not one of them, so text made of "&nbsp;" counts as
// content and starts the body.
bool isTagSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'; }

}  // namespace

// Works in one pass and does not read its own output again, so "&amp;lt;" becomes "&lt;" and not
// "<". References it does not recognise stay as written.
QString decodeEntities(const QString& text, bool inAttribute) {
  if (!text.contains(QLatin1Char('&'))) return text;
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    if (c != u'&') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < n && text[i + 1] == u'#') {
      qsizetype j = i + 2;
      const bool hex = j < n && (text[j] == u'x' || text[j] == u'X');
      if (hex) ++j;
      const qsizetype digitsStart = j;
      char32_t value = 0;
      bool overflow = false;
      while (j < n) {
        const char16_t ch = text[j].unicode();
        int d = -1;
        if (ch >= u'0' && ch <= u'9') d = ch - u'0';
        else if (hex && ch >= u'a' && ch <= u'f') d = ch - u'a' + 10;
        else if (hex && ch >= u'A' && ch <= u'F') d = ch - u'A' + 10;
        if (d < 0) break;
        // value is at most 0x10FFFF before this step, so times 16 plus 15 still fits in 32 bits.
        // After an overflow the remaining digits are consumed but no longer added, which keeps the
        // value from wrapping back into range.
        if (!overflow) value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
        if (value > 0x10FFFF) overflow = true;
        ++j;
      }
      if (j == digitsStart) {  // "&#" without digits stays as it is
        out += c;
        ++i;
        continue;
      }
      // The semicolon is optional for numeric references: "&#65" and "&#65;" both give "A".
      if (j < n && text[j] == u';') ++j;
      const char32_t cp = overflow ? char32_t(0xFFFD) : fixNumeric(value);
      out += QString::fromUcs4(&cp, 1);
      i = j;
      continue;
    }
    // Reads a name of at most ten letters and digits; a longer run is cut there and the lookup
    // fails.
    qsizetype j = i + 1;
    while (j < n && isAsciiAlnum(text[j]) && j - i <= 10) ++j;
    const QString name = text.mid(i + 1, j - i - 1);
    const bool semicolon = j < n && text[j] == u';';
    const auto& table = namedEntities();
    const auto it = table.constFind(name);
    static const Names legacy = names({"amp", "lt", "gt", "quot", "nbsp", "copy", "reg"});
    // Without a semicolon only the legacy names count, and only outside attributes. That keeps a
    // link such as "?a=1&copy=2" intact, where "copy" is a parameter and not a sign.
    if (it != table.constEnd() && (semicolon || (!inAttribute && legacy.contains(name)))) {
      const char32_t cp = it.value();
      out += QString::fromUcs4(&cp, 1);
      i = semicolon ? j + 1 : j;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// Frees the subtree with a loop instead of nested destructor calls, so a deep tree cannot exhaust
// the call stack.
Node::~Node() {
  std::vector<std::unique_ptr<Node>> pending;
  for (auto& c : children) pending.push_back(std::move(c));
  children.clear();
  while (!pending.empty()) {
    std::unique_ptr<Node> n = std::move(pending.back());
    pending.pop_back();
    // The children move to the list before n is destroyed at the end of this pass, so its own
    // destructor finds nothing left to do.
    for (auto& c : n->children) pending.push_back(std::move(c));
    n->children.clear();
  }
}

// nullopt means the attribute is absent; one written without a value is present with an empty
// string. The comparison is exact and parse stores names in lower case, so attr has to be in lower
// case too.
std::optional<QString> Node::attribute(const QString& attr) const {
  for (const auto& [k, v] : attributes)
    if (k == attr) return v;
  return std::nullopt;
}

// Joins the text of the whole subtree, adding no separators between elements.
QString Node::textContent() const {
  if (kind == Kind::Text) return text;
  QString out;
  std::vector<const Node*> stack{this};
  while (!stack.empty()) {
    const Node* node = stack.back();
    stack.pop_back();
    if (node->kind == Kind::Text) out += node->text;
    // Pushed last to first, so the first child is popped next and the text comes out in document
    // order.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
  }
  return out;
}

// Tests the descendants of scope, not scope itself, and gives the first matching element in
// document order, or nullptr.
Node* Document::first(Node& scope, const Match& match) {
  std::vector<Node*> stack;
  for (auto it = scope.children.rbegin(); it != scope.children.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    Node* node = stack.back();
    stack.pop_back();
    if (node->isElement() && match(*node)) return node;
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

// Matches inside other matches are listed too, the outer one before the inner. The pointers still
// belong to the tree.
std::vector<Node*> Document::all(Node& scope, const Match& match) {
  std::vector<Node*> out;
  std::vector<Node*> stack;
  for (auto it = scope.children.rbegin(); it != scope.children.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    Node* node = stack.back();
    stack.pop_back();
    if (node->isElement() && match(*node)) out.push_back(node);
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
  }
  return out;
}

bool Document::contains(const Node& scope, const Match& match) {
  // The cast only allows first to be reused; first itself changes nothing in the tree.
  return first(const_cast<Node&>(scope), match) != nullptr;
}

std::vector<Node*> Document::outermost(Node& scope, const Match& match) {
  std::vector<Node*> out;
  std::vector<Node*> stack;
  for (auto it = scope.children.rbegin(); it != scope.children.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    Node* node = stack.back();
    stack.pop_back();
    if (node->isElement() && match(*node)) {
      out.push_back(node);
      // Skips the children of a match, so no returned node lies inside another one.
      continue;
    }
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
  }
  return out;
}

// Detaches and frees the nodes with their subtrees; pointers to them are invalid afterwards.
// Handles each parent once instead of searching its children for every node. Entries must not be
// null.
void Document::removeAll(const std::vector<Node*>& nodes) {
  std::unordered_set<const Node*> doomed;
  std::vector<Node*> parents;
  doomed.reserve(nodes.size());
  for (Node* n : nodes) {
    // Passes over nodes without a parent, such as the root, and nodes listed twice.
    if (!n->parent || !doomed.insert(n).second) continue;
    parents.push_back(n->parent);
  }
  // Taken out first and freed at the end: a doomed node may hold another one.
  std::vector<std::unique_ptr<Node>> removed;
  std::unordered_set<const Node*> seen;
  for (Node* parent : parents) {
    // A parent of several doomed nodes is listed several times, but one pass removes them all.
    if (!seen.insert(parent).second) continue;
    auto& children = parent->children;
    // The stable partition keeps the remaining siblings in document order and gathers the doomed
    // ones at the end, where they are moved out before the erase.
    const auto kept = std::stable_partition(children.begin(), children.end(),
                                            [&](const std::unique_ptr<Node>& c) { return doomed.count(c.get()) == 0; });
    for (auto it = kept; it != children.end(); ++it) removed.push_back(std::move(*it));
    children.erase(kept, children.end());
  }
}

// Frees the node with its subtree, so the reference is dead after the call. A node without a
// parent is left alone.
void Document::remove(Node& node) {
  Node* parent = node.parent;
  if (!parent) return;
  auto& siblings = parent->children;
  for (auto it = siblings.begin(); it != siblings.end(); ++it) {
    if (it->get() == &node) {
      // The erase destroys the node and invalidates the iterators, so the method has to return
      // here.
      siblings.erase(it);
      return;
    }
  }
}

// Builds the tree from the tokens: an html root with a head and a body, the stack of open
// elements, and the end tags browsers imply.
class TreeBuilder {
 public:
  // doc has to outlive the builder, which keeps raw pointers to its nodes. They stay valid while
  // children lists grow, because the lists move the owning pointers and not the nodes.
  explicit TreeBuilder(Document& doc) : doc_(doc) {
    doc_.root_ = std::make_unique<Node>();
    doc_.root_->kind = Node::Kind::Document;
    html_ = append(*doc_.root_, element(QStringLiteral("html"), {}));
    head_ = append(*html_, element(QStringLiteral("head"), {}));
    // Only html is opened. The head stays off the stack, as its elements are added to it directly.
    stack_.push_back(html_);
  }

  void text(const QString& value) {
    if (value.isEmpty()) return;
    // Blank text before the body is dropped; the first other character starts the body. Inside the
    // body blank text is kept.
    if (!doc_.body_) {
      bool blank = true;
      for (QChar c : value) blank = blank && isTagSpace(c);
      if (blank) return;
      ensureBody();
    }
    appendText(*current(), value);
  }

  // `rawText`: the whole content of a raw-text element, which then stays closed.
  void startTag(const QString& name, QList<QPair<QString, QString>> attrs, bool selfClosing, const QString* rawText) {
    // A repeated html or body tag makes no second element; it only adds attributes the existing
    // one lacks.
    if (name == QLatin1String("html")) return mergeAttributes(*html_, attrs);
    if (name == QLatin1String("head")) return;
    if (name == QLatin1String("body")) {
      if (doc_.body_) return mergeAttributes(*doc_.body_, attrs);
      ensureBody();
      return mergeAttributes(*doc_.body_, attrs);
    }
    if (!doc_.body_ && headElements().contains(name)) {
      // Head elements are not pushed on the stack, so nothing that follows can end up inside them.
      Node* el = append(*head_, element(name, std::move(attrs)));
      if (rawText) appendText(*el, *rawText);
      return;
    }
    ensureBody();
    // Has to run before the append, because it may pop elements and so change which one is the
    // parent.
    closeImplied(name);
    Node* el = append(*current(), element(name, std::move(attrs)));
    if (rawText) {
      // The content is complete and parse has already passed the end tag, so the element must not
      // go on the stack: nothing would close it.
      appendText(*el, *rawText);
      return;
    }
    if (voidElements().contains(name)) return;
    // A trailing "/" closes an element only inside svg or math. On an ordinary element such as
    // "div" it is ignored and the element stays open.
    if (selfClosing && inForeignContent()) return;
    // Past this depth elements are placed side by side, as browsers limit it too.
    if (stack_.size() >= kMaxDepth) return;
    stack_.push_back(el);
  }

  void endTag(const QString& name) {
    if (name == QLatin1String("html") || name == QLatin1String("body") || name == QLatin1String("head")) return;
    // Browsers read a "br" end tag as a line break, so it makes an element.
    if (name == QLatin1String("br")) return startTag(name, {}, false, nullptr);
    if (!doc_.body_) return;
    if (special().contains(name) || scopeMarkers().contains(name)) {
      const int at = findOpen(name);
      // Cuts the element and everything opened inside it off the stack. An end tag whose element
      // is not open in this scope is ignored.
      if (at > 0) stack_.resize(at);
      return;
    }
    // For inline elements: with "b" and then "i" open, the end of "b" closes both.
    for (int i = int(stack_.size()) - 1; i > 0; --i) {
      if (stack_[i]->name == name) {
        stack_.resize(i);
        return;
      }
      // With a "div" open inside a "b", the end tag of "b" stops here and changes nothing, so the
      // block stays open.
      if (special().contains(stack_[i]->name)) return;
    }
  }

  bool bodyStarted() const { return doc_.body_ != nullptr; }
  // Gives even empty input a body, so a parsed document has one.
  void finish() { ensureBody(); }

 private:
  static std::unique_ptr<Node> element(const QString& name, QList<QPair<QString, QString>> attrs) {
    auto n = std::make_unique<Node>();
    n->kind = Node::Kind::Element;
    n->name = name;
    n->attributes = std::move(attrs);
    return n;
  }
  // Sets the parent link together with the ownership, so the two agree. The returned pointer stays
  // owned by the parent.
  static Node* append(Node& parent, std::unique_ptr<Node> child) {
    child->parent = &parent;
    parent.children.push_back(std::move(child));
    return parent.children.back().get();
  }
  static void appendText(Node& parent, const QString& value) {
    // Extends a preceding text node, so text split by a comment, as in "a", comment, "b", ends up
    // as the single node "ab".
    if (!parent.children.empty() && parent.children.back()->kind == Node::Kind::Text) {
      parent.children.back()->text += value;
      return;
    }
    auto t = std::make_unique<Node>();
    t->kind = Node::Kind::Text;
    t->text = value;
    append(parent, std::move(t));
  }
  // Values already there win; only missing names are added.
  static void mergeAttributes(Node& el, const QList<QPair<QString, QString>>& attrs) {
    for (const auto& a : attrs)
      if (!el.attribute(a.first)) el.attributes.append(a);
  }

  Node* current() const { return stack_.back(); }
  void ensureBody() {
    if (doc_.body_) return;
    doc_.body_ = append(*html_, element(QStringLiteral("body"), {}));
    // Leaves just html on the stack, so the body sits at index 1. The searches look for other
    // names and pops start above it, so current always has an element to return.
    stack_.resize(1);
    stack_.push_back(doc_.body_);
  }
  // Looks at the whole stack, since the svg or math element may be several levels up.
  bool inForeignContent() const {
    for (const Node* n : stack_)
      if (n->name == QLatin1String("svg") || n->name == QLatin1String("math")) return true;
    return false;
  }
  // The index of the innermost open element of that name before a scope marker; -1 if none.
  int findOpen(const QString& name, const Names& stopAt = scopeMarkers()) const {
    // Index 0 is html and is not searched, so a result is either -1 or an index that can be cut
    // at.
    for (int i = int(stack_.size()) - 1; i > 0; --i) {
      if (stack_[i]->name == name) return i;
      // The name is tested before the marker, so an element that is itself a marker, such as "td",
      // can still be found.
      if (stopAt.contains(stack_[i]->name)) return -1;
    }
    return -1;
  }
  void popTo(int index) {
    // Takes findOpen's -1 as nothing to close. Cutting at index removes that element along with
    // everything above it.
    if (index > 0) stack_.resize(index);
  }
  void closeImplied(const QString& name) {
    // Comes first, so a paragraph left open inside a list item or cell is closed before the rules
    // below look for the item.
    if (closesParagraph().contains(name)) popTo(findOpen(QStringLiteral("p")));
    if (headings().contains(name) && headings().contains(current()->name)) stack_.pop_back();
    if (name == QLatin1String("li")) {
      // Stops at the nearest list, so an item of an inner list does not close the outer item. With
      // html, body, ul, li, b open, a new "li" is found at index 3 and the stack is cut to html,
      // body, ul.
      static const Names stop = names({"ul", "ol", "table", "td", "th", "body", "html"});
      popTo(findOpen(name, stop));
    } else if (name == QLatin1String("dd") || name == QLatin1String("dt")) {
      static const Names stop = names({"dl", "table", "td", "th", "body", "html"});
      const int dd = findOpen(QStringLiteral("dd"), stop);
      const int dt = findOpen(QStringLiteral("dt"), stop);
      // The larger index is the innermost of the two, and a missing one is -1, so a term closes a
      // description and the other way round.
      popTo(std::max(dd, dt));
    } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
      // Stopping at the row keeps a cell of a nested table from closing the cell around that
      // table.
      static const Names stop = names({"tr", "table", "html"});
      popTo(std::max(findOpen(QStringLiteral("td"), stop), findOpen(QStringLiteral("th"), stop)));
    } else if (name == QLatin1String("tr")) {
      static const Names stop = names({"table", "html"});
      // Closing the row also closes the cell still open in it.
      popTo(findOpen(QStringLiteral("tr"), stop));
    } else if (name == QLatin1String("tbody") || name == QLatin1String("thead") || name == QLatin1String("tfoot")) {
      static const Names stop = names({"table", "html"});
      // A new section closes the open one with its row and cell; for names that are not open the
      // search gives -1 and nothing happens.
      for (const char* section : {"tbody", "thead", "tfoot"}) popTo(findOpen(QString::fromLatin1(section), stop));
    } else if (name == QLatin1String("option") && current()->name == name) {
      stack_.pop_back();
    }
  }

  // Counts stack entries, html and body included.
  static constexpr size_t kMaxDepth = 512;
  Document& doc_;
  Node* html_ = nullptr;
  Node* head_ = nullptr;
  std::vector<Node*> stack_;
};

namespace {

// Finds the end tag "</name" (any case) followed by a space, "/" or ">".
qsizetype findEndTag(const QString& s, qsizetype from, const QString& name) {
  // The search ignores case, so a lower-case name also finds an end tag in capitals.
  const QString needle = QStringLiteral("</") + name;
  for (qsizetype at = s.indexOf(needle, from, Qt::CaseInsensitive); at >= 0;
       at = s.indexOf(needle, at + 1, Qt::CaseInsensitive)) {
    const qsizetype after = at + needle.size();
    // The name has to end here: "</scripts" does not close "script". The end of the input counts
    // as an end of the name.
    if (after >= s.size() || isTagSpace(s[after]) || s[after] == u'/' || s[after] == u'>') return at;
  }
  return -1;
}

qsizetype skipPast(const QString& s, qsizetype from, QChar c) {
  const qsizetype at = s.indexOf(c, from);
  // Without the character the rest of the input is skipped, so the scan still ends.
  return at < 0 ? s.size() : at + 1;
}

}  // namespace

Document Document::parse(const QString& source) {
  QString s = source;
  // Line breaks become a single "\n" before scanning, so the text nodes and the positions used
  // below refer to the same normalised string.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  s.replace(QChar(0), QChar(0xFFFD));
  Document doc;
  TreeBuilder builder(doc);
  const qsizetype n = s.size();
  qsizetype i = 0;
  qsizetype textStart = 0;
  // Sends the text from textStart up to end, decoded. Each branch that consumes markup calls this
  // before the builder sees the tag and then moves textStart past the markup, which keeps text and
  // elements in order.
  auto flushText = [&](qsizetype end) {
    if (end > textStart) builder.text(decodeEntities(s.mid(textStart, end - textStart)));
  };
  while (i < n) {
    if (s[i] != u'<') {
      ++i;
      continue;
    }
    // A "<" at the very end gets a null character here, which starts no tag, so it stays text.
    const QChar next = i + 1 < n ? s[i + 1] : QChar();
    if (next == u'!' || next == u'?') {
      flushText(i);
      if (s.mid(i, 4) == QLatin1String("<!--")) {
        const qsizetype end = s.indexOf(QStringLiteral("-->"), i + 4);
        // An unclosed comment takes the rest of the input.
        i = end < 0 ? n : end + 3;
      } else {
        i = skipPast(s, i + 2, u'>');
      }
      textStart = i;
      continue;
    }
    if (next == u'/') {
      if (i + 2 < n && isAsciiAlpha(s[i + 2])) {
        flushText(i);
        qsizetype j = i + 2;
        while (j < n && !isTagSpace(s[j]) && s[j] != u'/' && s[j] != u'>') ++j;
        const QString name = s.mid(i + 2, j - i - 2).toLower();
        // Whatever stands between the name and ">" in an end tag is ignored.
        i = skipPast(s, j, u'>');
        textStart = i;
        builder.endTag(name);
      } else if (i + 2 < n && s[i + 2] == u'>') {
        flushText(i);
        i += 3;
        textStart = i;
      } else if (i + 2 < n) {  // "</" and something else: a comment up to ">"
        flushText(i);
        i = skipPast(s, i + 2, u'>');
        textStart = i;
      } else {
        // "</" at the end of the input is kept as text; textStart does not move.
        ++i;
      }
      continue;
    }
    if (!isAsciiAlpha(next)) {
      ++i;  // a "<" that starts no tag is text
      continue;
    }
    flushText(i);
    qsizetype j = i + 1;
    while (j < n && !isTagSpace(s[j]) && s[j] != u'/' && s[j] != u'>') ++j;
    const QString name = s.mid(i + 1, j - i - 1).toLower();
    QList<QPair<QString, QString>> attrs;
    bool selfClosing = false;
    while (j < n) {
      while (j < n && (isTagSpace(s[j]) || s[j] == u'/')) {
        // Only a "/" directly before ">" counts: a later blank or attribute resets the flag.
        selfClosing = s[j] == u'/';
        ++j;
      }
      if (j >= n) break;
      if (s[j] == u'>') {
        ++j;
        break;
      }
      selfClosing = false;
      const qsizetype nameStart = j;
      ++j;  // a first "=" belongs to the name
      while (j < n && !isTagSpace(s[j]) && s[j] != u'/' && s[j] != u'>' && s[j] != u'=') ++j;
      const QString attrName = s.mid(nameStart, j - nameStart).toLower();
      while (j < n && isTagSpace(s[j])) ++j;
      QString value;
      if (j < n && s[j] == u'=') {
        ++j;
        while (j < n && isTagSpace(s[j])) ++j;
        if (j < n && (s[j] == u'"' || s[j] == u'\'')) {
          const QChar quote = s[j];
          const qsizetype end = s.indexOf(quote, j + 1);
          // A value whose quote is not closed runs to the end of the input.
          const qsizetype stop = end < 0 ? n : end;
          value = decodeEntities(s.mid(j + 1, stop - j - 1), true);
          j = end < 0 ? n : end + 1;
        } else {
          // An unquoted value ends at a blank or ">", not at "/", so paths are read whole: in
          // "href=/a/>" the value is "/a/" and the tag is not self-closing.
          const qsizetype valueStart = j;
          while (j < n && !isTagSpace(s[j]) && s[j] != u'>') ++j;
          value = decodeEntities(s.mid(valueStart, j - valueStart), true);
        }
      }
      bool duplicate = false;
      // The first of several attributes with the same name is kept.
      for (const auto& a : attrs) duplicate = duplicate || a.first == attrName;
      if (!duplicate) attrs.append({attrName, value});
    }
    i = j;
    const bool raw = rawTextElements().contains(name);
    const bool rcdata = rcdataElements().contains(name);
    if ((raw || rcdata) && !selfClosing) {
      // "plaintext" has no end tag, so it takes the rest of the input, as does an element whose
      // end tag is missing.
      const qsizetype end = name == QLatin1String("plaintext") ? -1 : findEndTag(s, i, name);
      const qsizetype stop = end < 0 ? n : end;
      QString content = s.mid(i, stop - i);
      // Titles and text areas get their references decoded; scripts and styles keep theirs as
      // written.
      if (rcdata) content = decodeEntities(content);
      builder.startTag(name, std::move(attrs), false, &content);
      // Moves past the end tag too, so the builder gets no endTag call for an element it did not
      // open.
      i = end < 0 ? n : skipPast(s, end + 2, u'>');
    } else {
      builder.startTag(name, std::move(attrs), selfClosing, nullptr);
    }
    textStart = i;
  }
  // Text after the last tag is still pending here and has to go in before finish.
  flushText(n);
  builder.finish();
  // The nodes live on the heap, so their parent links survive the move of the document to the
  // caller.
  return doc;
}

}  // namespace hz::assistant::html
