/*
 * Turns a pasted link into a title and plain study text. fetch first resolves short links, then
 * picks the path by host: Bilibili and YouTube links give subtitles, and other addresses are read
 * as web pages. Those paths load what they need through request, which follows redirects itself
 * under one time limit and a body size cap. A web page is then decoded to text and, unless it is
 * plain text, has its article extracted on a worker lane. Failures worded for the user are thrown
 * as WebSourceException; answers of an unexpected shape, and failures of requests made without
 * conversion, are std::runtime_error.
 */
#include "assistant/notebooks/web_source_fetcher.h"

#include "assistant/notebooks/html_document.h"
#include "base/await.h"
#include "base/json.h"
#include "base/lanes.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>

#include <QDeadlineTimer>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace hz::assistant {

using base::Json;
using html::Document;
using html::Node;

const QByteArray WebSourceFetcher::kUserAgent =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 "
    "Mobile/15E148 Safari/604.1";
// zh-CN has the implied weight 1, so it comes before zh at 0.9 and en at 0.8. request sends this
// and the user agent on every hop, but an extra header of the same name replaces it.
const QByteArray WebSourceFetcher::kAcceptLanguage = "zh-CN,zh;q=0.9,en;q=0.8";

namespace {

// Thrown by request for a timeout before an answer, a transport error or a refused redirect, but
// only when its convert flag is set.
const QString kConnectFailed = QStringLiteral("网页连接失败，请检查链接或网络");
const QString kNoText = QStringLiteral("网页里没有可用的正文");

// U+FEFF is a format character, so QChar::isSpace does not count it. Without this test, a line
// holding only that mark would pass as text.
bool isSpaceChar(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

// Every run of white space made one blank, trimmed.
QString collapseSpace(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool pending = false;
  for (QChar c : text) {
    if (isSpaceChar(c)) {
      // A blank is only noted here and is written when the next visible character comes. Leading
      // space therefore leaves nothing, because out is still empty, and trailing space is dropped.
      // For example, " a \n b " becomes "a b".
      pending = !out.isEmpty();
      continue;
    }
    if (pending) out += QLatin1Char(' ');
    pending = false;
    out += c;
  }
  return out;
}

// Differs from QString::trimmed in also removing U+FEFF at both ends. Text made only of space
// gives an empty string.
QString trimmed(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && isSpaceChar(text[start])) ++start;
  while (end > start && isSpaceChar(text[end - 1])) --end;
  return text.mid(start, end - start);
}

html::Match tagIn(std::initializer_list<const char*> tags) {
  QSet<QString> set;
  for (const char* t : tags) set.insert(QString::fromLatin1(t));
  // The set is captured by value, so the matcher can be kept and used after this call has
  // returned.
  return [set](const Node& n) { return set.contains(n.name); };
}

bool attributeIs(const Node& n, const char* attr, const QString& value) {
  const auto v = n.attribute(QString::fromLatin1(attr));
  return v && *v == value;
}

// The trimmed content of the first meta[property=name], else of the first meta[name=name].
QString metaValue(Document& doc, const QString& name) {
  for (const char* attr : {"property", "name"}) {
    const Node* meta = Document::first(doc.root(), [&](const Node& n) { return n.name == QLatin1String("meta") && attributeIs(n, attr, name); });
    if (!meta) continue;
    // A matching meta without a content attribute lets the search go on to the name attribute. One
    // with empty content ends it with an empty string, and extractArticle then tries the headings.
    if (const auto content = meta->attribute(QStringLiteral("content"))) return trimmed(*content);
  }
  return {};
}

// Text lengths of the paragraphs under every node, summed bottom-up in one pass.
std::unordered_map<const Node*, qsizetype> paragraphTextBelow(Node& scope) {
  // The backward walk needs a list in which each node stands before its descendants. The
  // children's sums are then ready when their parent is reached.
  std::vector<Node*> order = Document::all(scope, [](const Node&) { return true; });
  std::unordered_map<const Node*, qsizetype> below;
  below.reserve(order.size());
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Node* n = *it;
    qsizetype sum = 0;
    if (n->name == QLatin1String("p")) {
      // A paragraph counts its whole text and does not add its children's sums, so nothing inside
      // it is counted twice. Paragraphs of 40 and 60 characters give their common parent 100.
      sum = trimmed(n->textContent()).size();
    } else {
      for (const auto& c : n->children)
        if (auto f = below.find(c.get()); f != below.end()) sum += f->second;
    }
    below.emplace(n, sum);
  }
  return below;
}

Node* densestBlock(Node& body) {
  const auto below = paragraphTextBelow(body);
  Node* best = nullptr;
  qsizetype bestScore = -1;
  for (Node* block : Document::all(body, tagIn({"div", "section"}))) {
    qsizetype score = 0;
    // The paragraphs under the block, not the block itself were it one.
    for (const auto& c : block->children)
      if (auto f = below.find(c.get()); f != below.end()) score += f->second;
    // Sums climb the tree, so a block holding a 120-character paragraph and an inner div with 300
    // scores 420 and beats that div. On a tie the first block listed stays, which for nested
    // wrappers is the outer one.
    if (score > bestScore) {
      best = block;
      bestScore = score;
    }
  }
  // Too little paragraph text gives null, and extractArticle then falls back to the whole body.
  return best && bestScore >= WebSourceFetcher::kMinTextLength ? best : nullptr;
}

// Whether some element under each node matches, found bottom-up in one pass.
std::unordered_set<const Node*> withMatchBelow(Node& scope, const html::Match& match) {
  // Walked backwards like the list in paragraphTextBelow. A node enters the set when a child
  // matches or is already in it; its own match does not count. One pass replaces a search of the
  // subtree under each block, which would grow costly on deeply nested pages.
  std::vector<Node*> order = Document::all(scope, [](const Node&) { return true; });
  std::unordered_set<const Node*> out;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    for (const auto& c : (*it)->children) {
      if ((c->isElement() && match(*c)) || out.count(c.get())) {
        out.insert(*it);
        break;
      }
    }
  }
  return out;
}

const QString kTooComplex = QStringLiteral("这个网页过于复杂，没能提取到正文，可以复制正文用「粘贴文字」添加");

// The limit is checked only where this is called: between the steps of extractArticle and before
// each block. A step that is already running, such as the parse, is not interrupted.
void checkBudget(const QDeadlineTimer& deadline) {
  if (deadline.hasExpired()) throw WebSourceException(kTooComplex);
}

QString decoderName(const QString& label) {
  // GB18030 contains GBK and GB2312, so one decoder serves every label that starts with "gb".
  // Labels must come in lower case, as decodeBody gives them.
  if (label.startsWith(QLatin1String("gb")) || label == QLatin1String("x-gbk") || label == QLatin1String("cp936"))
    return QStringLiteral("GB18030");
  if (label == QLatin1String("big5-hkscs")) return QStringLiteral("Big5-HKSCS");
  if (label == QLatin1String("big5") || label == QLatin1String("x-x-big5") || label == QLatin1String("cn-big5"))
    return QStringLiteral("Big5");
  // As browsers read them: Latin-1 labels mean windows-1252.
  static const QSet<QString> latin1 = {QStringLiteral("iso-8859-1"), QStringLiteral("iso8859-1"), QStringLiteral("latin1"),
                                       QStringLiteral("l1"), QStringLiteral("us-ascii"), QStringLiteral("ascii"),
                                       QStringLiteral("windows-1252"), QStringLiteral("cp1252"), QStringLiteral("iso_8859-1")};
  if (latin1.contains(label)) return QStringLiteral("windows-1252");
  // Other labels pass through unchanged; decodeBody checks whether a decoder exists for them.
  return label;
}

QString utf8(const QByteArray& body) {
  QString text = QString::fromUtf8(body);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

// Zh tracks first, the others after them, each group in its order.
void zhFirst(std::vector<Json>& tracks, const char* key) {
  // Callers take only the first track, so this order is the choice of language. Tracks en,
  // zh-Hans, ja, zh become zh-Hans, zh, en, ja. With no zh track the order stays as it was and the
  // first track of the answer is used.
  std::stable_partition(tracks.begin(), tracks.end(), [key](const Json& t) {
    return t.is_object() && base::jsonValueText(t.value(key, Json())).startsWith(QLatin1String("zh"));
  });
}

// Follows the keys through nested objects and gives null when a key is absent or a value on the
// way is not an object. A JSON null at the end still gives a pointer, so callers that care test
// is_null. The result points into root and is valid only while root lives unchanged.
const Json* path(const Json& root, std::initializer_list<const char*> keys) {
  const Json* at = &root;
  for (const char* k : keys) {
    if (!at->is_object()) return nullptr;
    const auto it = at->find(k);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

QString textOf(const Json* value) { return value ? base::jsonValueText(*value) : QString(); }

}  // namespace

WebSourceFetcher::WebSourceFetcher(QNetworkAccessManager* client) : WebSourceFetcher(client, Options()) {}

// Without a client the fetcher makes and owns one. A client passed in is not owned and must
// outlive the fetcher. client_ reads ownClient_, so ownClient_ has to be declared before it in the
// class.
WebSourceFetcher::WebSourceFetcher(QNetworkAccessManager* client, Options options)
    : ownClient_(client ? nullptr : std::make_unique<QNetworkAccessManager>()),
      client_(client ? client : ownClient_.get()),
      options_(std::move(options)) {}

WebSourceFetcher::~WebSourceFetcher() = default;

bool WebSourceFetcher::hostIs(const QString& host, const QString& domain) const {
  const QString h = host.toLower();
  // The added dot makes only real subdomains match, not a longer name that happens to end in the
  // same letters. Only the host is lowered, so domains in the options must be in lower case. An
  // empty domain matches nothing.
  return !domain.isEmpty() && (h == domain || h.endsWith(QLatin1Char('.') + domain));
}

std::optional<QUrl> WebSourceFetcher::extractUrl(const QString& text) {
  const QString t = text.trimmed();
  // Finds a link inside shared text. Chinese punctuation, quotation marks and angle brackets end
  // it, so a sentence that continues right after the link is not taken into the address.
  static const QRegularExpression link(QStringLiteral("https?://[^\\s，。、\"“”<>]+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
  QString candidate;
  if (const auto m = link.match(t); m.hasMatch()) {
    candidate = m.captured(0);
  } else {
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+(/.*)?$"));
    static const QRegularExpression space(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption);
    // Without a scheme the whole text must look like a host with at least one dot and an optional
    // path. A single word or anything with a space in it is refused, so ordinary prose does not
    // become an address.
    if (t.isEmpty() || space.match(t).hasMatch() || !bare.match(t).hasMatch()) return std::nullopt;
    candidate = QStringLiteral("https://") + t;
  }
  const QUrl url(candidate, QUrl::TolerantMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  return url;
}

// The encoding is chosen in a fixed order: byte-order mark, the header's charset, a meta tag near
// the top of the page, then UTF-8. Each source is consulted only when those before it gave
// nothing.
QString WebSourceFetcher::decodeBody(const QByteArray& contentType, const QByteArray& body) {
  // A byte-order mark decides before any label.
  if (body.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE).decode(body.mid(2));
  if (body.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE).decode(body.mid(2));
  static const QRegularExpression fromType(QStringLiteral("charset=[\"']?([\\w-]+)"));
  QString charset = fromType.match(QString::fromLatin1(contentType.toLower())).captured(1);
  bool inMeta = false;
  if (charset.isEmpty()) {
    static const QRegularExpression fromMeta(QStringLiteral("<meta[^>]+charset=[\"']?([\\w-]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The encoding is still unknown here. Latin-1 maps each byte to one character, so ASCII markup
    // can be searched whatever the rest of the bytes mean. Only the first 4096 bytes are looked
    // at.
    charset = fromMeta.match(QString::fromLatin1(body.left(4096))).captured(1).toLower();
    inMeta = true;
  }
  // As browsers read labels: UTF-7 is never decoded; a page whose own markup names UTF-16 was
  // readable as ASCII, so it is UTF-8; a header's UTF-16 without an order is little-endian.
  static const QSet<QString> utf16 = {QStringLiteral("utf-16"), QStringLiteral("utf-16le"), QStringLiteral("utf-16be"),
                                      QStringLiteral("utf16"), QStringLiteral("ucs-2"), QStringLiteral("unicode"),
                                      QStringLiteral("unicodefeff"), QStringLiteral("unicodefffe")};
  if (charset == QLatin1String("utf-7") || charset == QLatin1String("utf7") || (inMeta && utf16.contains(charset)))
    return utf8(body);
  if (utf16.contains(charset)) {
    const bool big = charset == QLatin1String("utf-16be") || charset == QLatin1String("unicodefffe");
    return QStringDecoder(big ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE).decode(body);
  }
  if (charset.isEmpty() || charset == QLatin1String("utf-8") || charset == QLatin1String("utf8")) return utf8(body);
  QStringDecoder decoder(decoderName(charset).toLatin1().constData());
  // A label without a decoder on this system falls back to UTF-8 instead of failing the page.
  if (!decoder.isValid()) return utf8(body);
  return decoder.decode(body);
}

WebSourceResult WebSourceFetcher::extractArticle(const QString& htmlText, const QString& host, int budgetMs) {
  const QDeadlineTimer deadline(budgetMs);
  Document doc = Document::parse(htmlText);
  checkBudget(deadline);
  // The title must be read before the removal below, since an h1 often stands inside a header
  // element, which is about to be dropped. The order is og:title, the first h1, then the title
  // element; an empty one passes on to the next.
  QString title = metaValue(doc, QStringLiteral("og:title"));
  if (title.isEmpty()) {
    if (const Node* h1 = Document::first(doc.root(), tagIn({"h1"}))) title = trimmed(h1->textContent());
  }
  if (title.isEmpty()) {
    if (const Node* t = Document::first(doc.root(), tagIn({"title"}))) title = trimmed(t->textContent());
  }
  title.truncate(kMaxTitleLength);

  // One inside another goes with the outer one; all leave in one pass.
  const html::Match dropped = tagIn({"script", "style", "noscript", "nav", "header", "footer", "aside", "form", "iframe", "svg"});
  Document::removeAll(Document::outermost(doc.root(), dropped));
  checkBudget(deadline);

  Node* body = doc.body();
  if (!body) throw WebSourceException(kNoText);
  // Candidates run from the most specific mark to the most general. The first one found is used
  // even if it holds little text; the measured densestBlock is tried only when no mark exists, and
  // the body comes last.
  Node* root = Document::first(doc.root(), [](const Node& n) { return attributeIs(n, "id", QStringLiteral("js_content")); });
  if (!root) root = Document::first(doc.root(), tagIn({"article"}));
  if (!root) root = Document::first(doc.root(), tagIn({"main"}));
  if (!root) root = Document::first(doc.root(), [](const Node& n) { return attributeIs(n, "role", QStringLiteral("main")); });
  if (!root) root = densestBlock(*body);
  if (!root) root = body;
  checkBudget(deadline);

  const html::Match blockTags = tagIn({"h1", "h2", "h3", "h4", "h5", "h6", "p", "li", "td", "th", "blockquote", "pre"});
  const html::Match inner = tagIn({"p", "li", "h1", "h2", "h3", "h4", "h5", "h6", "td", "blockquote"});
  const html::Match isHeading = tagIn({"h1", "h2", "h3", "h4", "h5", "h6"});
  // A block with one of the inner tags below it is skipped in the loop, so that text is taken
  // once, from the innermost block. In a list item holding two paragraphs, the item is skipped and
  // each paragraph becomes a line.
  const auto hasInner = withMatchBelow(*root, inner);
  QStringList lines;
  QSet<QString> taken;
  qsizetype length = 0;
  const auto blocks = Document::all(*root, [&](const Node& n) {
    return blockTags(n) || (n.name == QLatin1String("span") && n.parent && n.parent->is(QStringLiteral("section")));
  });
  for (const Node* block : blocks) {
    if (length >= kMaxArticleLength) break;
    checkBudget(deadline);
    if (hasInner.count(block)) continue;
    QString line = collapseSpace(block->textContent());
    // A line equal to one already taken is dropped wherever it stands, which removes repeated
    // captions and the text of a wrapper that says the same as its content.
    if (line.isEmpty() || taken.contains(line)) continue;
    taken.insert(line);
    // The loop stops once length reaches the maximum, so the remainder here is above zero. The
    // count includes one newline per line but not the heading mark, which is added afterwards.
    line.truncate(kMaxArticleLength - length);
    length += line.size() + 1;
    lines << (isHeading(*block) ? QString(QStringLiteral("## ") + line) : line);
  }
  QString text = lines.join(QLatin1Char('\n'));
  // Pages that put their text outside the block tags yield almost no lines. The root's whole text
  // is then used, cut to the maximum first so that both replacements work on a bounded string.
  if (text.size() < kMinTextLength) {
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression blankLines(QStringLiteral("\\n\\s*\\n"));
    text = root->textContent();
    text.truncate(kMaxArticleLength);
    text = trimmed(text.replace(blanks, QStringLiteral(" ")).replace(blankLines, QStringLiteral("\n")));
  }
  if (text.size() < kMinTextLength)
    throw WebSourceException(
        QStringLiteral("没能从这个网页提取到正文（可能需要登录或由脚本加载），可以复制正文用「粘贴文字」添加"));
  return WebSourceResult{title.isEmpty() ? host : title, text, QStringLiteral("web"), std::nullopt};
}

// ---- requests ----

base::Task<WebSourceFetcher::Answer> WebSourceFetcher::request(QUrl url, net::HeaderList extraHeaders, int timeoutMs,
                                                               bool follow, bool convert) {
  // The clock covers the whole chain of redirects, not each hop. With a limit of 10000 ms and 7000
  // already spent, the next reply gets 3000.
  QElapsedTimer clock;
  clock.start();
  for (int hop = 0;; ++hop) {
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) {
      if (convert) throw WebSourceException(kConnectFailed);
      throw std::runtime_error("request timed out");
    }
    // The address as given: pages served only over http are added too.
    QNetworkRequest req(url);
    // Qt must not follow redirects itself: the hop limit and scheme check below depend on seeing
    // each one, and resolveRedirect needs the Location header.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Nothing of the application's own travels to outside sites.
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    req.setRawHeader("User-Agent", kUserAgent);
    req.setRawHeader("Accept-Language", kAcceptLanguage);
    // Sent again on each hop, so a Referer given by the caller also goes to the redirect's target.
    for (const auto& [k, v] : extraHeaders) req.setRawHeader(k, v);

    // deleteLater, because the reply may still be inside one of its own signals when this scope
    // ends. The pointer covers every way out of the loop body, including the exceptions and the
    // next hop.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(client_->get(req),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    QNetworkReply* r = reply.get();
    // The reply and its handlers live until the event loop deletes them, which can be after this
    // scope is gone. The flags are therefore shared with the handlers, not captured by reference.
    auto timedOut = std::make_shared<bool>(false);
    auto tooLarge = std::make_shared<bool>(false);
    auto* timer = new QTimer(r);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, r, [r, timedOut] {
      *timedOut = true;
      r->abort();
    });
    timer->start(static_cast<int>(left));
    const qint64 cap = options_.maxBodyBytes;
    // Checked against the announced Content-Length as soon as headers arrive, and against the
    // bytes received for answers that announce none or too little. The flag makes the abort happen
    // once. A cap of zero or less means no limit.
    auto cut = [r, cap, tooLarge](qint64 size) {
      if (cap > 0 && size > cap && !*tooLarge) {
        *tooLarge = true;
        r->abort();
      }
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, r,
                     [r, cut] { cut(r->header(QNetworkRequest::ContentLengthHeader).toLongLong()); });
    QObject::connect(r, &QNetworkReply::downloadProgress, r, [cut](qint64 received, qint64) { cut(received); });
    co_await base::nextSignal(r, &QNetworkReply::finished, [r] { return r->isFinished(); });
    timer->stop();

    // Tested before the status, since a reply aborted for its size may already carry a valid one
    // and would otherwise pass as a complete page.
    if (*tooLarge) {
      throw WebSourceException(QStringLiteral("网页内容太大（超过 %1MB），可以复制正文用「粘贴文字」添加")
                                   .arg(std::max<qint64>(1, cap / (1024 * 1024))));
    }
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer came, as with a failed name lookup or connection. Error
    // answers such as 404 do have one and go on.
    if (!status.isValid()) {
      if (convert) throw WebSourceException(kConnectFailed);
      throw std::runtime_error((*timedOut ? QStringLiteral("request timed out") : r->errorString()).toStdString());
    }
    Answer answer;
    answer.status = status.toInt();
    answer.contentType = r->rawHeader("Content-Type");
    answer.location = r->rawHeader("Location");
    answer.body = r->readAll();
    answer.url = url;
    const bool redirect = answer.status == 301 || answer.status == 302 || answer.status == 303 ||
                          answer.status == 307 || answer.status == 308;
    if (follow && redirect && !answer.location.isEmpty()) {
      // Location may be relative, so it is resolved against the address of this hop, not the first
      // one.
      const QUrl next = url.resolved(QUrl(QString::fromUtf8(answer.location), QUrl::TolerantMode));
      const QString scheme = next.scheme().toLower();
      // With maxRedirects at 5, hops 0 to 4 may redirect and a redirect at hop 5 is refused: six
      // requests at most. The scheme is limited because QNetworkAccessManager can also open local
      // files and data addresses.
      if (hop >= options_.maxRedirects || !next.isValid() ||
          (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        if (convert) throw WebSourceException(kConnectFailed);
        throw std::runtime_error("bad redirect");
      }
      url = next;
      continue;
    }
    if (convert && answer.status >= 400)
      throw WebSourceException(QStringLiteral("网页打不开（HTTP %1）").arg(answer.status));
    co_return answer;
  }
}

base::Task<WebSourceFetcher::Answer> WebSourceFetcher::get(QUrl url, net::HeaderList extraHeaders) {
  co_return co_await request(std::move(url), std::move(extraHeaders), options_.timeoutMs, true, true);
}

base::Task<QUrl> WebSourceFetcher::resolveRedirect(QUrl url) {
  // One request, without following or converting: any status is accepted and only Location
  // matters. An answer without it leaves the address as it was.
  const Answer answer = co_await request(url, {}, options_.resolveTimeoutMs, false, false);
  if (answer.location.isEmpty()) co_return url;
  co_return url.resolved(QUrl(QString::fromUtf8(answer.location), QUrl::TolerantMode));
}

// ---- kinds of links ----

base::Task<WebSourceResult> WebSourceFetcher::fetch(QUrl url) {
  // A short link does not show the video id, so it is resolved before the host is read and
  // compared.
  if (hostIs(url.host(), options_.bilibiliShortDomain)) url = co_await resolveRedirect(url);
  const QString host = url.host().toLower();
  if (hostIs(host, options_.bilibiliDomain)) {
    static const QRegularExpression bv(QStringLiteral("(BV[0-9A-Za-z]{10})"));
    // The id is BV and ten letters or digits, found anywhere in the address. A Bilibili address
    // without one is read as an ordinary web page.
    if (const auto m = bv.match(url.toString()); m.hasMatch()) co_return co_await fetchBilibili(m.captured(1));
  }
  if (hostIs(host, options_.youtubeDomain) || host == options_.youtubeShortHost) co_return co_await fetchYoutube(url);
  co_return co_await fetchWebPage(url);
}

namespace {

// Holds either the article or the message of a failure, so the lane hands back a plain value and
// fetchWebPage throws the exception again on its own side.
struct ExtractedArticle {
  std::optional<WebSourceResult> result;
  QString error;
};

ExtractedArticle extractOffThread(QString text, QString host) {
  try {
    return {WebSourceFetcher::extractArticle(text, host), {}};
  } catch (const WebSourceException& e) {
    return {std::nullopt, e.message()};
  } catch (const std::bad_alloc&) {
    return {std::nullopt, kTooComplex};
  }
}

}  // namespace

base::Task<WebSourceResult> WebSourceFetcher::fetchWebPage(QUrl url) {
  const Answer answer = co_await get(url);
  const QByteArray type = answer.contentType.toLower();
  // A missing content type is accepted and treated as HTML. The test for "html" also lets XHTML
  // through.
  if (!type.isEmpty() && !type.contains("html") && !type.contains("text/plain"))
    throw WebSourceException(QStringLiteral("这个链接不是网页（可能是文件下载），请下载后用「上传外部资料文件」添加"));
  const QString text = decodeBody(answer.contentType, answer.body);
  if (type.contains("text/plain")) {
    const QString plain = trimmed(text);
    if (plain.size() < kMinTextLength) throw WebSourceException(kNoText);
    WebSourceResult result{url.host(), plain, QStringLiteral("web"), std::nullopt};
    co_return result;
  }
  // Reading a page can take long: on the lane, not the window's thread. The job is made before
  // it is awaited: GCC 12 destroys the temporaries of an awaited expression twice.
  QFuture<ExtractedArticle> reading =
      base::runOn(options_.lane, [text, host = url.host()] { return extractOffThread(text, host); });
  ExtractedArticle out;
  out = co_await base::waitFor(std::move(reading));
  if (!out.result) throw WebSourceException(out.error);
  co_return *out.result;
}

base::Task<WebSourceResult> WebSourceFetcher::fetchYoutube(QUrl url) {
  QString id;
  const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (url.host().toLower() == options_.youtubeShortHost) {
    // value(0) gives an empty string when the path has no segments, which ends in the message
    // below.
    id = segments.value(0);
  } else if (const QUrlQuery query(url); query.hasQueryItem(QStringLiteral("v"))) {
    id = query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
  } else if (segments.size() >= 2 && (segments[0] == QLatin1String("shorts") || segments[0] == QLatin1String("live"))) {
    id = segments[1];
  }
  if (id.isEmpty()) throw WebSourceException(QStringLiteral("没能识别这个 YouTube 链接"));

  QUrl watch(options_.youtubeWebBase + QStringLiteral("/watch"));
  QUrlQuery watchQuery;
  // The id comes from the user's link and is encoded so that it stays one query value: "a&b" is
  // sent as "a%26b".
  watchQuery.addQueryItem(QStringLiteral("v"), QString::fromLatin1(QUrl::toPercentEncoding(id)));
  watchQuery.addQueryItem(QStringLiteral("hl"), QStringLiteral("zh-CN"));
  watch.setQuery(watchQuery);
  Answer page;
  try {
    page = co_await get(watch);
  } catch (const WebSourceException&) {
    throw WebSourceException(
        QStringLiteral("连不上 YouTube（国内网络通常无法访问），可以把字幕或讲稿复制后用「粘贴文字」添加"));
  }
  const QString pageText = QString::fromUtf8(page.body);
  static const QRegularExpression titleRe(QStringLiteral("<title>([^<]*)</title>"));
  const auto titleMatch = titleRe.match(pageText);
  const QString title =
      titleMatch.hasMatch() ? titleMatch.captured(1).remove(QStringLiteral(" - YouTube")).trimmed() : id;

  const QString noSubtitles = QStringLiteral("这个 YouTube 视频没有字幕，取不到内容");
  const QString key = QStringLiteral("\"captionTracks\":[");
  const qsizetype at = pageText.indexOf(key);
  if (at < 0) throw WebSourceException(noSubtitles);
  // The key ends with the opening bracket, hence the minus one: a key of 17 characters found at
  // 100 puts open at 116. The first closing bracket ends the cut, so this relies on tracks that
  // hold none themselves; otherwise the piece is not valid JSON and the check below throws.
  const qsizetype open = at + key.size() - 1;
  const qsizetype close = pageText.indexOf(QLatin1Char(']'), open);
  if (close < 0) throw std::runtime_error("caption track list is not closed");
  const auto parsed = base::parseJson(pageText.mid(open, close - open + 1));
  if (!parsed || !parsed->is_array()) throw std::runtime_error("caption track list is not a JSON array");
  std::vector<Json> tracks(parsed->begin(), parsed->end());
  for (const Json& t : tracks)
    if (!t.is_object()) throw std::runtime_error("caption track is not an object");
  if (tracks.empty()) throw WebSourceException(noSubtitles);
  zhFirst(tracks, "languageCode");
  const QString baseUrl = textOf(path(tracks.front(), {"baseUrl"}));
  if (baseUrl.isEmpty()) throw WebSourceException(noSubtitles);

  // Resolved against the address that finally answered, so a relative caption address works after
  // a redirect as well.
  const Answer captions = co_await get(page.url.resolved(QUrl(baseUrl, QUrl::TolerantMode)));
  const QString xml = QString::fromUtf8(captions.body);
  static const QRegularExpression textRe(QStringLiteral("<text[^>]*>([^<]*)</text>"));
  QStringList lines;
  for (auto it = textRe.globalMatch(xml); it.hasNext();) {
    // Entities are decoded before trimming, so a caption that is only a non-breaking space entity
    // counts as empty.
    const QString line = trimmed(html::decodeEntities(it.next().captured(1)));
    if (!line.isEmpty()) lines << line;
  }
  if (lines.isEmpty()) throw WebSourceException(QStringLiteral("这个 YouTube 视频的字幕是空的"));
  WebSourceResult result;
  result.title = title;
  result.text = QStringLiteral("视频：") + title + QStringLiteral("\n\n字幕：\n") + lines.join(QLatin1Char('\n'));
  result.kind = QStringLiteral("youtube");
  co_return result;
}

base::Task<WebSourceResult> WebSourceFetcher::fetchBilibili(QString videoId) {
  QUrl view(options_.bilibiliApiBase + QStringLiteral("/x/web-interface/view"));
  // The id needs no encoding: fetch passes only a match of letters and digits.
  view.setQuery(QStringLiteral("bvid=") + videoId);
  net::HeaderList headers;
  headers.append({QByteArray("Referer"), options_.bilibiliHome.toUtf8()});
  const Answer info = co_await get(view, headers);
  const auto json = base::parseJson(info.body);
  if (!json || !json->is_object()) throw std::runtime_error("Bilibili video information is not a JSON object");
  const Json* code = path(*json, {"code"});
  const Json* data = path(*json, {"data"});
  // Success needs both a numeric code of 0 and a data object. Otherwise the service's own message
  // is shown, or a general one when it gave none.
  if (!code || !(code->is_number() && code->get<double>() == 0) || !data || !data->is_object()) {
    const QString message = textOf(path(*json, {"message"}));
    throw WebSourceException(QStringLiteral("B 站视频信息获取失败：") +
                             (message.isEmpty() ? QStringLiteral("未知原因") : message));
  }
  const Json* titleValue = path(*data, {"title"});
  const QString title = titleValue && !titleValue->is_null() ? base::jsonValueText(*titleValue).trimmed() : videoId;
  const QString description = textOf(path(*data, {"desc"})).trimmed();
  const Json* cid = path(*data, {"cid"});

  QStringList lines;
  // An empty list means no subtitles for whatever reason, and the description is then used if it
  // is long enough.
  if (cid && !cid->is_null()) lines = co_await bilibiliSubtitles(videoId, base::jsonValueText(*cid));

  if (!lines.isEmpty()) {
    QString text = QStringLiteral("视频：") + title + QLatin1Char('\n');
    if (!description.isEmpty()) text += QStringLiteral("简介：") + description + QLatin1Char('\n');
    text += QStringLiteral("\n字幕：\n") + lines.join(QLatin1Char('\n'));
    WebSourceResult result{title, text, QStringLiteral("bilibili"), std::nullopt};
    co_return result;
  }
  if (description.size() < kMinDescriptionLength)
    throw WebSourceException(QStringLiteral("这个 B 站视频没有公开字幕，简介也太短，取不到可用内容"));
  WebSourceResult result;
  result.title = title;
  result.text = QStringLiteral("视频：") + title + QStringLiteral("\n简介：") + description;
  result.kind = QStringLiteral("bilibili");
  result.note = QStringLiteral("该视频没有公开字幕，只取到了标题和简介");
  co_return result;
}

base::Task<QStringList> WebSourceFetcher::bilibiliSubtitles(QString videoId, QString cid) {
  // Subtitles are a bonus: any failure here leaves the description alone.
  QStringList lines;
  try {
    QUrl player(options_.bilibiliApiBase + QStringLiteral("/x/player/v2"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("bvid"), videoId);
    query.addQueryItem(QStringLiteral("cid"), QString::fromLatin1(QUrl::toPercentEncoding(cid)));
    player.setQuery(query);
    const QByteArray referer = (options_.bilibiliHome + QStringLiteral("video/") + videoId).toUtf8();
    net::HeaderList headers;
    headers.append({QByteArray("Referer"), referer});
    const Answer answer = co_await get(player, headers);
    const auto json = base::parseJson(answer.body);
    if (!json) co_return lines;
    const Json* list = path(*json, {"data", "subtitle", "subtitles"});
    std::vector<Json> tracks;
    if (list && list->is_array()) tracks.assign(list->begin(), list->end());
    zhFirst(tracks, "lan");
    if (tracks.empty() || !tracks.front().is_object()) co_return lines;
    QString address = textOf(path(tracks.front(), {"subtitle_url"}));
    // An address that starts with two slashes has no scheme and could not be requested as it
    // stands.
    if (address.startsWith(QLatin1String("//"))) address.prepend(QStringLiteral("https:"));
    if (address.isEmpty()) co_return lines;
    const Answer subtitle = co_await get(QUrl(address, QUrl::TolerantMode));
    const auto body = base::parseJson(subtitle.body);
    const Json* entries = body && body->is_object() ? path(*body, {"body"}) : nullptr;
    if (!entries || !entries->is_array()) co_return lines;
    for (const Json& e : *entries) {
      const QString line = textOf(path(e, {"content"})).trimmed();
      if (!line.isEmpty()) lines << line;
    }
  } catch (...) {
    // A failure midway could leave part of the subtitles in the list. Clearing it makes
    // fetchBilibili fall back to the description.
    lines.clear();
  }
  co_return lines;
}

}  // namespace hz::assistant
