// The web source fetcher against pages and video endpoints served on this computer: links in
// pasted text, article extraction, charsets, redirects, limits, the headers it sends, and the
// two video services with their hosts pointed at the local server.
#include "assistant/notebooks/html_document.h"
#include "assistant/notebooks/web_source_fetcher.h"
#include "base/lanes.h"
#include "support/await_task.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QNetworkCookieJar>
#include <QStringEncoder>

#include <httplib.h>

#include <gtest/gtest.h>

#include <future>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using namespace hz;
using namespace hz::assistant;
using test::awaitTask;

namespace {

// toStdString encodes as UTF-8, so a string built from this matches the bytes the pages and JSON
// bodies are served in.
std::string utf8(const QString& s) { return s.toStdString(); }

// A web server on a free loopback port, run on its own thread for the test's life.
class LocalSite {
 public:
  LocalSite() {
    // The port is bound here, before the thread starts, so port_ is known when the constructor
    // returns and base() can go straight into fetcher options. Moving the bind into the thread
    // would race with that read.
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
  }
  // stop() makes listen_after_bind() return, which lets join() finish. Both must happen in the
  // destructor body: the handlers use mutex_ and seen_, which are destroyed right after it, and
  // destroying a thread that is still joinable would terminate the program.
  ~LocalSite() {
    server.stop();
    thread_.join();
  }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  int port() const { return port_; }

  // Serves `body` at `path` with that content type (none: no Content-Type header).
  void page(const std::string& path, const std::string& contentType, const std::string& body, int status = 200) {
    // The handler runs later on a server thread, so the strings are captured by value and outlive
    // this call. It records the request before answering, so a fetch that has received the page
    // can already be found through requests().
    server.Get(path, [this, contentType, body, status](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.status = status;
      res.body = body;
      // An empty value stands for no type: the server would otherwise name one itself.
      res.set_header("Content-Type", contentType);
    });
  }
  // The location is sent as given, so a test can pass a path, a full address or a foreign scheme
  // and leave the resolving to the client.
  void redirect(const std::string& path, const std::string& location, int status = 302) {
    server.Get(path, [this, location, status](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.status = status;
      res.set_header("Location", location);
    });
  }
  // Called from the server's threads while the test thread may be reading, hence the lock. A
  // handler registered directly on server has to call this itself if its requests are to show up
  // in requests().
  void record(const httplib::Request& req) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(req);
  }
  // The requests that reached `path`, in order.
  std::vector<httplib::Request> requests(const std::string& path) {
    // The result is a copy made under the lock, so the caller can index it freely while further
    // requests arrive. The path is compared without its query string: /watch?v=abc is found under
    // /watch, with v available as a parameter.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<httplib::Request> out;
    for (const auto& r : seen_)
      if (r.path == path) out.push_back(r);
    return out;
  }

  // Open to the tests so that they can register handlers that page() and redirect() cannot
  // express, such as streamed, delayed or parameter-dependent answers.
  httplib::Server server;

 private:
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<httplib::Request> seen_;
};

std::string article(const std::string& head, const std::string& body) {
  return "<!DOCTYPE html><html><head>" + head + "</head><body>" + body + "</body></html>";
}

// Two different paragraphs, which together give a page enough text to count as an article. The
// list test cuts the tags off this one by byte count, so it must keep starting with a bare opening
// p tag and ending with the closing one.
const std::string kParagraph =
    "<p>心力衰竭是各种心脏疾病导致心功能不全的一种综合征，绝大多数情况下是指心肌收缩力下降使心排血量不能满足机体代谢的需要。</p>";
const std::string kParagraph2 =
    "<p>临床上以肺循环和体循环淤血以及组织血液灌注不足为主要特征，又称充血性心力衰竭，常是各种病因所致心脏病的终末阶段。</p>";

// Any failure leaves awaitTask as an exception, which ends the test as failed unless the caller
// expects it. A plain call therefore also asserts that the fetch succeeded.
WebSourceResult fetchOk(WebSourceFetcher& f, const QString& url) { return awaitTask(f.fetch(QUrl(url))); }

// Turns the outcome into text that can be compared: the message of a WebSourceException, or a
// marker in brackets for another exception or for success. The markers differ from every expected
// sentence, so an unexpected success shows up as a mismatch.
QString fetchError(WebSourceFetcher& f, const QString& url) {
  try {
    awaitTask(f.fetch(QUrl(url)));
  } catch (const WebSourceException& e) {
    return e.message();
  } catch (const std::exception&) {
    return QStringLiteral("(another error)");
  }
  return QStringLiteral("(no error)");
}

// Member order matters. options() reads site.base() and takes the address of lane while fetcher is
// being initialised, so both must be declared before it. Destruction runs in reverse, so the
// fetcher goes before the network manager, the site and the lane it points to.
class WebFetcherTest : public ::testing::Test {
 protected:
  // Gives the video services made-up host names for recognising links, while the addresses
  // actually requested for them point at the local site. Tests that need one setting changed take
  // a fresh copy, alter it and build their own fetcher from it.
  WebSourceFetcher::Options options() {
    WebSourceFetcher::Options o;
    o.youtubeShortHost = QStringLiteral("youtu.test");
    o.youtubeDomain = QStringLiteral("youtube.test");
    o.youtubeWebBase = site.base();
    o.bilibiliDomain = QStringLiteral("bili.test");
    o.bilibiliShortDomain = QStringLiteral("b23.test");
    o.bilibiliApiBase = site.base();
    o.bilibiliHome = QStringLiteral("https://www.bili.test/");
    o.lane = &lane;
    return o;
  }
  QString url(const char* path) const { return site.base() + QLatin1String(path); }

  base::Lane lane{QStringLiteral("io"), 2};  // where the pages are read
  LocalSite site;
  QNetworkAccessManager nam;
  WebSourceFetcher fetcher{&nam, options()};
};

// Full-width punctuation, quotes and angle brackets end a link. Without a scheme, text counts as a
// link when it is a lone host, with or without a path, and gets https. "two words.com here" yields
// nothing because a bare host inside a sentence is not picked out.
TEST(WebSourceLinks, TakesTheLinkOutOfPastedText) {
  const struct {
    const char* pasted;
    const char* expected;  // empty: no link
  } cases[] = {
      {"【心衰讲解】 https://example.com/a/b?x=1，复制打开看看", "https://example.com/a/b?x=1"},
      {"看这里：“https://example.org/p”", "https://example.org/p"},
      {"http://example.net/page。后面的字", "http://example.net/page"},
      {"link <https://example.com/x> end", "https://example.com/x"},
      {"  www.example.com/path/to  ", "https://www.example.com/path/to"},
      {"example.com", "https://example.com"},
      {"two words.com here", ""},
      {"hello", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const auto link = WebSourceFetcher::extractUrl(QString::fromUtf8(c.pasted));
    if (*c.expected == '\0') {
      EXPECT_FALSE(link) << c.pasted;
    } else {
      // An assertion that stops the test, because the next line dereferences the optional.
      ASSERT_TRUE(link) << c.pasted;
      EXPECT_EQ(link->toString(), QString::fromUtf8(c.expected)) << c.pasted;
    }
  }
}

// The markup leaves tags open on purpose. The second p closes the first, the div closes the
// second, and li and td close their predecessors, which gives exactly two paragraphs, two items
// and two cells.
TEST(WebSourceHtml, BuildsTheTreeBrowsersWouldFromTagSoup) {
  auto doc = html::Document::parse(QStringLiteral(
      "<title>T &amp; U</title><p>one<p>two &lt;b&gt; &#x4e2d;&#25991; &copy<div>in div</div>"
      "<ul><li>a<li>b</ul><script>if (a < b) { x = '</p>'; }</script><table><tr><td>c1<td>c2</table>"
      "<a href=\"?a=1&copy=2\">link</a><!-- <p>hidden</p> -->"));
  using html::Document;
  using html::Node;
  // The returned predicate keeps the bare pointer, so tagged() must be given text that outlives
  // the search; the string literals used here do.
  auto tagged = [](const char* tag) { return [tag](const Node& n) { return n.name == QLatin1String(tag); }; };
  ASSERT_NE(doc.body(), nullptr);
  EXPECT_EQ(Document::first(doc.root(), tagged("title"))->textContent(), QStringLiteral("T & U"));
  const auto paragraphs = Document::all(doc.root(), tagged("p"));
  ASSERT_EQ(paragraphs.size(), 2u);
  EXPECT_EQ(paragraphs[0]->textContent(), QStringLiteral("one"));
  // Covers four reference forms in one paragraph: named (lt and gt), hexadecimal 4e2d for 中,
  // decimal 25991 for 文, and copy without its semicolon, which is still decoded in text. The div's
  // words are missing because the div ended the paragraph.
  EXPECT_EQ(paragraphs[1]->textContent(), QStringLiteral("two <b> 中文 ©"));
  EXPECT_EQ(Document::all(doc.root(), tagged("li")).size(), 2u);
  // Script content is raw text up to its own closing tag, so neither the less-than sign nor the
  // quoted closing p inside it may create or end an element.
  EXPECT_EQ(Document::first(doc.root(), tagged("script"))->textContent(), QStringLiteral("if (a < b) { x = '</p>'; }"));
  EXPECT_EQ(Document::all(doc.root(), tagged("td")).size(), 2u);
  // A named reference without ";" in an attribute stays as written.
  EXPECT_EQ(Document::first(doc.root(), tagged("a"))->attribute(QStringLiteral("href")), QStringLiteral("?a=1&copy=2"));
  EXPECT_FALSE(doc.body()->textContent().contains(QStringLiteral("hidden")));

  // Nesting far deeper than any page needs is read, and let go of, without running out of stack.
  QString deep = QStringLiteral("<div>").repeated(300000) + QStringLiteral("<p>底部</p>");
  auto nested = html::Document::parse(deep);
  // None of the 300,000 divs is closed, so the paragraph sits at the bottom of the whole chain.
  // Taking the body's text has to get down there as well, and the tree is released when the test
  // returns.
  EXPECT_EQ(nested.body()->textContent(), QStringLiteral("底部"));
}

TEST_F(WebFetcherTest, TitleComesFromOgTitleThenH1ThenTitleThenHost) {
  // Every page carries the same body, so the pages differ only in their title sources. Each one
  // drops or varies the source that won before it, down to the page with none, which takes the
  // host.
  const std::string body = kParagraph + kParagraph2;
  site.page("/og", "text/html", article("<title>标题栏</title><meta property=\"og:title\" content=\"  分享标题 \">",
                                        "<h1>大标题</h1>" + body));
  // Some pages put og:title in the name attribute instead of property; that form must beat the h1
  // as well.
  site.page("/og-name", "text/html", article("<meta name=\"og:title\" content=\"名称标题\">", "<h1>大标题</h1>" + body));
  // The h1 sits inside a header element, and it still has to win over the title element.
  site.page("/h1", "text/html", article("<title>标题栏</title>", "<header><h1> 页眉里的大标题 </h1></header>" + body));
  site.page("/title", "text/html", article("<title> 标题栏 </title>", body));
  site.page("/none", "text/html", article("", body));
  const struct {
    const char* path;
    QString title;
  } cases[] = {{"/og", QStringLiteral("分享标题")},
               {"/og-name", QStringLiteral("名称标题")},
               {"/h1", QStringLiteral("页眉里的大标题")},
               {"/title", QStringLiteral("标题栏")},
               {"/none", QStringLiteral("127.0.0.1")}};
  for (const auto& c : cases) {
    const auto result = fetchOk(fetcher, url(c.path));
    EXPECT_EQ(result.title, c.title) << c.path;
    EXPECT_EQ(result.kind, QStringLiteral("web"));
  }
}

// The list item repeats kParagraph without its tags: substr skips the 3 bytes of the opening tag
// and drops 7 in all, the other 4 being the closing tag. The same text thus arrives from two kinds
// of block and may appear once.
TEST_F(WebFetcherTest, ArticleTextFollowsTheContentRootAndBlockRules) {
  // The WeChat-style container wins over an article element; headings get "## "; a paragraph
  // repeated in a list is taken once; navigation and scripts are dropped.
  site.page("/js", "text/html; charset=utf-8",
            article("", "<nav><p>导航链接不要</p></nav><article><p>文章元素里的段落不应被选中，因为公众号正文容器优先。这里再补充一些字数让它足够长。</p></article>"
                        "<div id=\"js_content\"><h2>  一、 定义 </h2>" + kParagraph + "<section><span>分节里的文字</span></section>"
                        "<ul><li>" + kParagraph.substr(3, kParagraph.size() - 7) + "</li></ul><script>var x = 1;</script>" +
                        kParagraph2 + "</div>"));
  const auto result = fetchOk(fetcher, url("/js"));
  const QStringList lines = result.text.split(QLatin1Char('\n'));
  // Four lines are left: the heading, the first paragraph, the section's text and the second
  // paragraph. The repeated list item and the script add none. This stops the test on a mismatch
  // because the lines are indexed below.
  ASSERT_EQ(lines.size(), 4) << result.text.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("## 一、 定义"));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("心力衰竭是")));
  EXPECT_EQ(lines[2], QStringLiteral("分节里的文字"));
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("临床上")));
  // The article element stands outside the chosen container, so its paragraph must be absent
  // although it is long enough to pass as content by itself.
  EXPECT_FALSE(result.text.contains(QStringLiteral("文章元素")));
  EXPECT_FALSE(result.text.contains(QStringLiteral("导航")));

  // No container: the div whose paragraphs hold the most text is the root.
  site.page("/dense", "text/html",
            article("", "<div class=\"side\"><p>侧栏短文</p></div><div class=\"main\">" + kParagraph + kParagraph2 + "</div>"));
  const auto dense = fetchOk(fetcher, url("/dense"));
  EXPECT_FALSE(dense.text.contains(QStringLiteral("侧栏")));
  EXPECT_TRUE(dense.text.contains(QStringLiteral("临床上")));

  // Blocks of 60 characters, a root text of 120: the root's text is used, blank lines made one.
  const std::string sixty = "<p>" + std::string(60, 'a') + "</p>";
  site.page("/fallback", "text/html", article("", "<main>" + sixty + "\n\n\n   " + std::string(60, 'b') + "\t\t c</main>"));
  const auto fallback = fetchOk(fetcher, url("/fallback"));
  // Worked through: three newlines and three spaces between the runs become one newline and one
  // space, and two tabs and a space before the c become one space.
  EXPECT_EQ(fallback.text, QString::fromStdString(std::string(60, 'a') + "\n " + std::string(60, 'b') + " c"));

  // Three characters of body text are too few. The title does not rescue the page; the fetch fails
  // with a sentence that tells the user what to do instead.
  site.page("/short", "text/html", article("<title>短</title>", "<p>太短了</p>"));
  EXPECT_EQ(fetchError(fetcher, url("/short")),
            QStringLiteral("没能从这个网页提取到正文（可能需要登录或由脚本加载），可以复制正文用「粘贴文字」添加"));
}

TEST_F(WebFetcherTest, ContentTypesAndStatuses) {
  // The outer spaces and the newline are there to be trimmed: the expected text is the 100 x's
  // alone. Plain text has no title of its own, so the host is used.
  const std::string longText = "  " + std::string(100, 'x') + "\n";
  site.page("/plain", "text/plain; charset=utf-8", longText);
  site.page("/plain-short", "text/plain", "short");
  site.page("/pdf", "application/pdf", "%PDF-1.4");
  // A page without a declared type must still be read as HTML, which its title proves.
  site.page("/untyped", "", article("<title>无类型</title>", kParagraph + kParagraph2));
  site.page("/missing", "text/html", "gone", 404);

  const auto plain = fetchOk(fetcher, url("/plain"));
  EXPECT_EQ(plain.title, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(plain.text, QString::fromStdString(std::string(100, 'x')));
  EXPECT_EQ(fetchError(fetcher, url("/plain-short")), QStringLiteral("网页里没有可用的正文"));
  EXPECT_EQ(fetchError(fetcher, url("/pdf")),
            QStringLiteral("这个链接不是网页（可能是文件下载），请下载后用「上传外部资料文件」添加"));
  EXPECT_EQ(fetchOk(fetcher, url("/untyped")).title, QStringLiteral("无类型"));
  EXPECT_EQ(fetchError(fetcher, url("/missing")), QStringLiteral("网页打不开（HTTP 404）"));
  // Nothing listens on port 9 of this computer.
  EXPECT_EQ(fetchError(fetcher, QStringLiteral("http://127.0.0.1:9/x")), QStringLiteral("网页连接失败，请检查链接或网络"));
}

// The first fetch shows that the page is readable while the lane runs, so the failure after stop()
// can only come from the lane. The order cannot be swapped.
TEST_F(WebFetcherTest, PagesAreReadOnTheFetchersLane) {
  site.page("/read", "text/html", article("<title>车道</title>", kParagraph + kParagraph2));
  EXPECT_EQ(fetchOk(fetcher, url("/read")).title, QStringLiteral("车道"));
  // A stopped lane refuses the reading, so the page was never read on this thread.
  lane.stop();
  EXPECT_THROW(fetchOk(fetcher, url("/read")), base::LaneStopped);
}

TEST_F(WebFetcherTest, PagesDecodeInTheirCharset) {
  const QString chinese = QStringLiteral(
      "心力衰竭是各种心脏疾病导致心功能不全的一种综合征，绝大多数情况下是指心肌收缩力下降使心排血量不能满足机体代谢的需要。"
      "临床上以肺循环和体循环淤血以及组织血液灌注不足为主要特征，又称充血性心力衰竭。");
  // Encodes with Qt and copies by explicit size, so bytes of value zero would survive. GBK and
  // Big5 are not among QStringConverter's built-in encodings, so this relies on Qt's ICU support.
  auto encoded = [](const QString& text, const char* charset) {
    QStringEncoder encoder(charset);
    const QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), bytes.size());
  };
  const QString traditional = QStringLiteral(
      "心臟衰竭是各種心臟疾病導致心功能不全的一種綜合徵，絕大多數情況下是指心肌收縮力下降使心排血量不能滿足機體代謝的需要。"
      "臨床上以肺循環和體循環淤血以及組織血液灌注不足為主要特徵。");
  // The œ and the curly apostrophe do not exist in ISO-8859-1, but windows-1252 has them at 0x9C
  // and 0x92. The page is labelled with the first and encoded with the second, so it passes only
  // if that label is read as windows-1252, as browsers do.
  const QString latin = QStringLiteral("Le c\u0153ur « insuffisant » : la d\u00e9faillance cardiaque est l\u2019incapacit\u00e9 du c\u0153ur \u00e0 assurer un d\u00e9bit suffisant.");
  // The label comes from the HTTP header for GBK, Big5 and Latin-1, and from either meta form for
  // GB2312 and GB18030. The last row has no label at all and must be read as UTF-8.
  const struct {
    const char* path;
    std::string contentType;
    std::string body;
    QString expected;
  } cases[] = {
      {"/gbk", "text/html; charset=GBK", encoded(QStringLiteral("<p>") + chinese + QStringLiteral("</p>"), "GBK"), chinese},
      {"/gb2312-meta", "text/html",
       encoded(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head><body><p>") +
                   chinese + QStringLiteral("</p></body></html>"),
               "GB2312"),
       chinese},
      {"/gb18030", "text/html", encoded(QStringLiteral("<meta charset='gb18030'><p>") + chinese + QStringLiteral("</p>"), "GB18030"),
       chinese},
      {"/big5", "text/html; charset=big5", encoded(QStringLiteral("<p>") + traditional + QStringLiteral("</p>"), "Big5"),
       traditional},
      {"/latin1", "text/html; charset=ISO-8859-1", encoded(QStringLiteral("<p>") + latin + QStringLiteral("</p>"), "windows-1252"),
       latin},
      {"/utf8", "text/html", encoded(QStringLiteral("<p>") + chinese + QStringLiteral("</p>"), "UTF-8"), chinese},
  };
  for (const auto& c : cases) {
    site.page(c.path, c.contentType, c.body);
    EXPECT_EQ(fetchOk(fetcher, url(c.path)).text, c.expected) << c.path;
  }
  // An unknown charset name falls back to UTF-8.
  EXPECT_EQ(WebSourceFetcher::decodeBody("text/html; charset=x-unknown-1", QByteArray("caf\xc3\xa9")), QStringLiteral("café"));
  // As browsers read them: UTF-16 named in the page's markup means UTF-8, UTF-7 is never
  // decoded, a byte-order mark decides before any label.
  const struct {
    const char* name;
    QByteArray contentType;
    QByteArray body;
    // In UTF-7, +ADw- and +AD4- stand for the angle brackets, so decoding that row would turn
    // harmless text into a script tag. The expected value is the input unchanged.
    QString expected;
  } labels[] = {
      {"utf-16 in meta", "text/html", "<meta charset=\"utf-16\"><p>caf\xc3\xa9</p>", QStringLiteral("<meta charset=\"utf-16\"><p>café</p>")},
      {"utf-16le in header", "text/html; charset=UTF-16LE", QByteArray("c\0a\0f\0\xE9\0", 8), QStringLiteral("café")},
      {"utf-16 in meta of UTF-16 bytes", "text/html", QByteArray("<\0m\0", 4) + "<meta charset=utf-16>",
       QString::fromUtf8(QByteArray("<\0m\0", 4) + "<meta charset=utf-16>")},
      {"utf-7 in header", "text/html; charset=utf-7", "+ADw-script+AD4-", QStringLiteral("+ADw-script+AD4-")},
      {"BOM of UTF-16LE", "text/html; charset=gbk", QByteArray("\xFF\xFE" "c\0a\0f\0\xE9\0", 10), QStringLiteral("café")},
  };
  for (const auto& l : labels) EXPECT_EQ(WebSourceFetcher::decodeBody(l.contentType, l.body), l.expected) << l.name;
}

TEST(WebSourceHtml, HostilePagesAreReadWithinTheirLimits) {
  // One hundred characters, a recognisable unit for the pages below: long enough to be accepted as
  // an article, and easy to compare with the result.
  const QString line = QString(100, QChar(0x75C5));  // 病
  // The pages below are read in well under the time budget; a loaded machine must not make a
  // size test a time test.
  constexpr int kNoHurry = 600000;
  // Every <pre> holds all the ones inside it: the text of each would be taken whole.
  QString nested;
  // The page holds 300 times 100, or 30,000 characters of text. Since the outermost pre contains
  // all 300 lines, the next one 299 and so on, taking each in full would add up to 4,515,000
  // characters.
  for (int i = 0; i < 300; ++i) nested += QStringLiteral("<pre>") + line;
  const WebSourceResult pre = WebSourceFetcher::extractArticle(QStringLiteral("<body>") + nested, QStringLiteral("h"), kNoHurry);
  EXPECT_LE(pre.text.size(), WebSourceFetcher::kMaxArticleLength);
  EXPECT_TRUE(pre.text.startsWith(line));

  // Many dropped elements leave in one pass, the article stays.
  QString styles = QStringLiteral("<body>");
  // With 200,000 elements to drop, removing them one by one from the parent's child list could
  // take quadratic time. The menu after them must go as well, leaving the article's 100
  // characters. The same page is used again below for the expired budget.
  for (int i = 0; i < 200000; ++i) styles += QStringLiteral("<style></style>");
  styles += QStringLiteral("<nav><aside><p>菜单</p></aside></nav><article><p>") + line + QStringLiteral("</p></article>");
  const WebSourceResult article = WebSourceFetcher::extractArticle(styles, QStringLiteral("h"), kNoHurry);
  EXPECT_EQ(article.text, line);

  // A paragraph 100,000 elements deep is found; its title is capped.
  QString deep = QStringLiteral("<title>") + QString(2000, QLatin1Char('t')) + QStringLiteral("</title><body>");
  for (int i = 0; i < 100000; ++i) deep += QStringLiteral("<div>");
  deep += QStringLiteral("<p>") + line + QStringLiteral("</p>");
  const WebSourceResult div = WebSourceFetcher::extractArticle(deep, QStringLiteral("h"), kNoHurry);
  EXPECT_EQ(div.text, line);
  // The title is 2,000 characters long, so an exact match with the limit shows that it was cut
  // there and not merely kept short.
  EXPECT_EQ(div.title.size(), WebSourceFetcher::kMaxTitleLength);

  // A page that is not read within its budget is given up with a sentence for the user.
  try {
    // The last argument is the time budget in milliseconds; zero has run out before the work can
    // finish. Reaching the next line means that no exception was thrown, which counts as a
    // failure.
    WebSourceFetcher::extractArticle(styles, QStringLiteral("h"), 0);
    ADD_FAILURE() << "an expired budget still read the page";
  } catch (const WebSourceException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("这个网页过于复杂，没能提取到正文，可以复制正文用「粘贴文字」添加"));
  }
}

TEST_F(WebFetcherTest, RedirectsAreFollowedWithinLimits) {
  site.page("/final", "text/html", article("<title>终点</title>", kParagraph + kParagraph2));
  // The chain covers both kinds of target: the first hop gives a bare path that must be resolved
  // against the current address, the second a complete address with another status.
  site.redirect("/r1", "/r2", 302);
  site.redirect("/r2", url("/final").toStdString(), 301);
  site.redirect("/loop", "/loop", 302);
  site.redirect("/to-file", "file:///etc/passwd", 302);
  EXPECT_EQ(fetchOk(fetcher, url("/r1")).title, QStringLiteral("终点"));
  EXPECT_EQ(site.requests("/final").size(), 1u);
  EXPECT_EQ(fetchError(fetcher, url("/loop")), QStringLiteral("网页连接失败，请检查链接或网络"));
  // Eleven is the first request plus ten redirects. Without a limit, the loop would run until the
  // time limit ended it.
  EXPECT_LE(site.requests("/loop").size(), 11u);
  // A web page must not be able to lead the fetcher to a file on this computer. The refusal reads
  // like any other connection failure.
  EXPECT_EQ(fetchError(fetcher, url("/to-file")), QStringLiteral("网页连接失败，请检查链接或网络"));
}

// Outside hosts as a network would reach them: plain http of every host goes to the local
// site; https finds no server there.
class OutsideNetwork : public QNetworkAccessManager {
 public:
  explicit OutsideNetwork(int sitePort) : sitePort_(sitePort) {}
  // Holds the addresses as the caller asked for them, before they are pointed at the local site.
  // Only requests made through createRequest appear here, so a redirect is listed if it is issued
  // as a request of its own.
  QList<QUrl> asked;

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
    asked << request.url();
    QUrl to = request.url();
    // A scheme nothing serves: the reply fails at once, as a refused connection would.
    to.setScheme(to.scheme() == QLatin1String("http") ? QStringLiteral("http") : QStringLiteral("unserved"));
    to.setHost(QStringLiteral("127.0.0.1"));
    to.setPort(sitePort_);
    // Copying the request keeps its headers and attributes, so the local site sees what the
    // outside host would have received; the address alone is replaced.
    QNetworkRequest pointed(request);
    pointed.setUrl(to);
    return QNetworkAccessManager::createRequest(op, pointed, data);
  }

 private:
  int sitePort_;
};

TEST_F(WebFetcherTest, OutsidePagesAreFetchedByTheSchemeTheyWereGiven) {
  site.page("/plain", "text/html", article("<title>只有 http</title>", kParagraph + kParagraph2));
  site.redirect("/moved", "http://elsewhere.example.org/plain", 302);
  OutsideNetwork network(site.port());
  WebSourceFetcher outside(&network, options());
  struct Case {
    const char* url;
    const char* title;  // empty: the fetch fails
    const char* last;   // the address asked last
  };
  const Case cases[] = {
      {"http://plain.example.org/plain", "只有 http", "http://plain.example.org/plain"},
      {"http://plain.example.org/moved", "只有 http", "http://elsewhere.example.org/plain"},
      {"https://plain.example.org/plain", "", "https://plain.example.org/plain"},
  };
  // In the https row nothing answers, and the last address asked must still be the https one. A
  // silent retry over plain http would reach the local site and succeed, so it would fail both
  // checks.
  for (const Case& c : cases) {
    network.asked.clear();
    if (*c.title) EXPECT_EQ(fetchOk(outside, QString::fromUtf8(c.url)).title, QString::fromUtf8(c.title)) << c.url;
    else EXPECT_EQ(fetchError(outside, QString::fromUtf8(c.url)), QStringLiteral("网页连接失败，请检查链接或网络")) << c.url;
    // Stops the test here because back() on an empty list is not allowed.
    ASSERT_FALSE(network.asked.isEmpty()) << c.url;
    EXPECT_EQ(network.asked.back().toString(), QString::fromUtf8(c.last)) << c.url;
  }
}

TEST_F(WebFetcherTest, SizeAndTimeLimitsEndTheFetch) {
  // The size caps under the usual time limit, so a loaded machine's slow transfer cannot
  // end them first; the time limit alone against a page that answers late.
  auto o = options();
  // The cap is 64 KiB, well below the 200 KiB page, so the test need not move megabytes. The
  // sentence shown to the user names 1MB whatever value is set here.
  o.maxBodyBytes = 64 * 1024;
  WebSourceFetcher limited(&nam, o);
  auto quick = options();
  quick.timeoutMs = 300;
  WebSourceFetcher impatient(&nam, quick);
  site.page("/big", "text/html", article("", "<p>" + std::string(200 * 1024, 'x') + "</p>"));
  // Without a length up front the cap still holds while the body streams in.
  site.server.Get("/stream", [](const httplib::Request&, httplib::Response& res) {
    // A chunked answer carries no Content-Length, so the fetcher can only count bytes as they
    // come. The provider is called again with a growing offset and would send 65 chunks of 16 KiB;
    // the 64 KiB cap is already passed within the fifth.
    res.set_chunked_content_provider("text/html", [](size_t offset, httplib::DataSink& sink) {
      if (offset > 1024 * 1024) {
        sink.done();
        return true;
      }
      const std::string chunk(16 * 1024, 'y');
      sink.write(chunk.data(), chunk.size());
      return true;
    });
  });
  // The slow page answers only after the fetch has given up on it.
  struct Release {
    std::promise<void> promise;
    ~Release() { promise.set_value(); }  // also when a check above has failed
  } gaveUp;
  // A shared_future because the handler is stored as a copyable function, which a plain future
  // cannot be captured into by copy.
  std::shared_future<void> released = gaveUp.promise.get_future().share();
  site.server.Get("/slow", [released](const httplib::Request&, httplib::Response& res) {
    // Holds a server thread until gaveUp is destroyed at the end of the test body. That comes
    // before the fixture's site is torn down; otherwise stopping the server would wait for a
    // handler that nobody releases.
    released.wait();
    res.set_content(article("", kParagraph + kParagraph2), "text/html");
  });
  const QString tooLarge = QStringLiteral("网页内容太大（超过 1MB），可以复制正文用「粘贴文字」添加");
  EXPECT_EQ(fetchError(limited, url("/big")), tooLarge);
  EXPECT_EQ(fetchError(limited, url("/stream")), tooLarge);
  // Running out of time is reported with the same sentence as a refused connection.
  EXPECT_EQ(fetchError(impatient, url("/slow")), QStringLiteral("网页连接失败，请检查链接或网络"));
}

TEST_F(WebFetcherTest, SendsOnlyTheBrowserHeadersAndNoCookies) {
  site.server.Get("/cookie", [this](const httplib::Request& req, httplib::Response& res) {
    site.record(req);
    // Tries to plant a cookie. The page is fetched twice so that the second request would carry it
    // if the first answer's cookie had been stored.
    res.set_header("Set-Cookie", "tracker=1; Path=/");
    res.set_content(article("", kParagraph + kParagraph2), "text/html");
  });
  QNetworkCookie cookie("session", "secret");
  // insertCookie takes the cookie as it is, without filling in anything from an address, so domain
  // and path are set by hand. They match the local site, which means that a default request would
  // send this cookie.
  cookie.setDomain(QStringLiteral("127.0.0.1"));
  cookie.setPath(QStringLiteral("/"));
  nam.cookieJar()->insertCookie(cookie);
  fetchOk(fetcher, url("/cookie"));
  fetchOk(fetcher, url("/cookie"));
  const auto requests = site.requests("/cookie");
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.get_header_value("User-Agent"), WebSourceFetcher::kUserAgent.toStdString());
    EXPECT_EQ(r.get_header_value("Accept-Language"), "zh-CN,zh;q=0.9,en;q=0.8");
    EXPECT_FALSE(r.has_header("Cookie"));
    EXPECT_FALSE(r.has_header("Authorization"));
  }
  // The one cookie left is the one inserted above; the one from the answer was not saved, so the
  // fetch neither reads nor changes the manager's jar.
  EXPECT_EQ(nam.cookieJar()->cookiesForUrl(QUrl(url("/cookie"))).size(), 1);
}

TEST_F(WebFetcherTest, YoutubePrefersChineseSubtitles) {
  // English comes first in the list, so taking the first track would pick the wrong one. The list
  // sits inside a script and is followed by another array, so its end has to be found correctly.
  const std::string tracks =
      "\"captionTracks\":[{\"baseUrl\":\"" + url("/caption/en").toStdString() + "\",\"languageCode\":\"en\"},"
      "{\"baseUrl\":\"" + url("/caption/zh").toStdString() + "\",\"languageCode\":\"zh-Hans\"}],\"audioTracks\":[]";
  site.page("/watch", "text/html", "<html><head><title>心脏听诊 - YouTube</title></head><body><script>var x = {" + tracks +
                                       "};</script></body></html>");
  site.page("/caption/zh", "text/xml",
            "<transcript><text start=\"0\">第一句 &amp;#39;引号&#39;</text><text start=\"1\">  </text>"
            "<text start=\"2\">第二句</text></transcript>");
  site.page("/caption/en", "text/xml", "<transcript><text start=\"0\">English</text></transcript>");
  const auto result = fetchOk(fetcher, QStringLiteral("https://youtu.test/vid123?si=share"));
  EXPECT_EQ(result.kind, QStringLiteral("youtube"));
  EXPECT_EQ(result.title, QStringLiteral("心脏听诊"));
  // References are decoded exactly once: the escaped ampersand followed by #39; stays as the
  // literal text &#39;, while the plain reference becomes an apostrophe. The blank caption leaves
  // no line.
  EXPECT_EQ(result.text, QStringLiteral("视频：心脏听诊\n\n字幕：\n第一句 &#39;引号'\n第二句"));
  const auto watches = site.requests("/watch");
  ASSERT_EQ(watches.size(), 1u);
  EXPECT_EQ(watches[0].get_param_value("v"), "vid123");
  EXPECT_EQ(watches[0].get_param_value("hl"), "zh-CN");
  EXPECT_TRUE(site.requests("/caption/en").empty());

  // Ids of other link forms; a link without one is refused before any request.
  fetchOk(fetcher, QStringLiteral("https://m.youtube.test/shorts/short42"));
  fetchOk(fetcher, QStringLiteral("https://www.youtube.test/watch?v=abc&t=1"));
  // One request from the share link and two from the forms just fetched. Asserted first because
  // the entries are indexed below, in the order of the fetches.
  ASSERT_EQ(site.requests("/watch").size(), 3u);
  EXPECT_EQ(site.requests("/watch")[1].get_param_value("v"), "short42");
  EXPECT_EQ(site.requests("/watch")[2].get_param_value("v"), "abc");
  EXPECT_EQ(fetchError(fetcher, QStringLiteral("https://www.youtube.test/feed")), QStringLiteral("没能识别这个 YouTube 链接"));
}

TEST_F(WebFetcherTest, YoutubeFailures) {
  // One handler plays every video, chosen by the id that the fetcher passes on as v. An id that
  // matches none of the branches, such as nothing, gets a page without any caption list.
  site.server.Get("/watch", [](const httplib::Request& req, httplib::Response& res) {
    const std::string v = req.get_param_value("v");
    std::string page = "<title>无字幕 - YouTube</title>";
    if (v == "empty") page += "\"captionTracks\":[]";
    // The caption address is a bare path here, so it has to be completed with the service's base
    // before it can be fetched.
    if (v == "blank") page += "\"captionTracks\":[{\"baseUrl\":\"/caption/blank\",\"languageCode\":\"zh\"}]";
    if (v == "broken") page += "\"captionTracks\":[{oops}]";
    res.set_content(page, "text/html");
  });
  site.page("/caption/blank", "text/xml", "<transcript><text> </text></transcript>");
  const QString none = QStringLiteral("这个 YouTube 视频没有字幕，取不到内容");
  EXPECT_EQ(fetchError(fetcher, QStringLiteral("https://youtu.test/empty")), none);
  EXPECT_EQ(fetchError(fetcher, QStringLiteral("https://youtu.test/nothing")), none);
  EXPECT_EQ(fetchError(fetcher, QStringLiteral("https://youtu.test/blank")), QStringLiteral("这个 YouTube 视频的字幕是空的"));
  // A caption list that is no JSON is not one of the user-facing failures.
  EXPECT_THROW(awaitTask(fetcher.fetch(QUrl(QStringLiteral("https://youtu.test/broken")))), std::runtime_error);
  // The check above accepts any runtime_error. This one adds that it is not a WebSourceException,
  // whose message fetchError would have returned instead of the marker.
  EXPECT_EQ(fetchError(fetcher, QStringLiteral("https://youtu.test/broken")), QStringLiteral("(another error)"));

  auto o = options();
  // Only the base address changes, so the link is still recognised as a video and the failure gets
  // the sentence written for this service rather than the general one.
  o.youtubeWebBase = QStringLiteral("http://127.0.0.1:9");
  WebSourceFetcher unreachable(&nam, o);
  EXPECT_EQ(fetchError(unreachable, QStringLiteral("https://youtu.test/x")),
            QStringLiteral("连不上 YouTube（国内网络通常无法访问），可以把字幕或讲稿复制后用「粘贴文字」添加"));
}

class BilibiliTest : public WebFetcherTest {
 protected:
  // The view answer for a video id, and its subtitle list.
  void serve(std::map<std::string, std::string> views, std::string subtitles) {
    // The answer is looked up by the bvid parameter. An unknown id gets HTTP 200 with an error
    // code and a message in the JSON, so the fetcher has to look at the code and not just at the
    // status. Both maps and strings are captured by value because the handlers outlive this call.
    site.server.Get("/x/web-interface/view", [this, views](const httplib::Request& req, httplib::Response& res) {
      site.record(req);
      const auto it = views.find(req.get_param_value("bvid"));
      res.set_content(it == views.end() ? std::string("{\"code\":-404,\"message\":\"啥都木有\"}") : it->second,
                      "application/json");
    });
    // Gives the same subtitle list for every video. Whether a video has subtitles is therefore
    // decided by its view answer: without a cid this address is not asked.
    site.server.Get("/x/player/v2", [this, subtitles](const httplib::Request& req, httplib::Response& res) {
      site.record(req);
      res.set_content(subtitles, "application/json");
    });
    site.page("/sub/zh.json", "application/json",
              "{\"body\":[{\"content\":\" 第一句字幕 \"},{\"content\":\"\"},{\"content\":\"第二句字幕\"}]}");
    site.page("/sub/en.json", "application/json", "{\"body\":[{\"content\":\"english line\"}]}");
  }
  // Builds the JSON by joining strings, so desc must not contain quotes or backslashes. Passing an
  // empty extra leaves out the cid; the spaces around the title are there to be trimmed.
  static std::string view(const std::string& desc, const std::string& extra = ",\"cid\":12345") {
    return "{\"code\":0,\"data\":{\"title\":\" 心电图入门 \",\"desc\":\"" + desc + "\"" + extra + "}}";
  }
};

TEST_F(BilibiliTest, SubtitlesDescriptionAndShortLinks) {
  const std::string thirty = utf8(QStringLiteral("这是一段足够长的视频简介，讲解心电图的基本波形和判读方法。"));
  const std::string ten = utf8(QStringLiteral("简介太短了，只有十字"));
  const std::string subtitles = "{\"code\":0,\"data\":{\"subtitle\":{\"subtitles\":["
                                "{\"lan\":\"en-US\",\"subtitle_url\":\"" + url("/sub/en.json").toStdString() + "\"},"
                                "{\"lan\":\"zh-CN\",\"subtitle_url\":\"" + url("/sub/zh.json").toStdString() + "\"}]}}}";
  // Three videos: one with a cid and so with subtitles, one with just a long description, and one
  // whose ten-character description is too short to stand alone.
  serve({{"BV1xx411c7mD", view(thirty)}, {"BV1yy411c7mE", view(thirty, "")}, {"BV1zz411c7mF", view(ten, "")}}, subtitles);

  const auto full = fetchOk(fetcher, QStringLiteral("https://www.bili.test/video/BV1xx411c7mD?p=1"));
  EXPECT_EQ(full.kind, QStringLiteral("bilibili"));
  EXPECT_EQ(full.title, QStringLiteral("心电图入门"));
  EXPECT_EQ(full.text, QStringLiteral("视频：心电图入门\n简介：") + QString::fromStdString(thirty) +
                           QStringLiteral("\n\n字幕：\n第一句字幕\n第二句字幕"));
  // The note explains that something is missing, so a complete result must not have one.
  EXPECT_FALSE(full.note);
  const auto views = site.requests("/x/web-interface/view");
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].get_header_value("Referer"), "https://www.bili.test/");
  const auto players = site.requests("/x/player/v2");
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].get_param_value("cid"), "12345");
  // The player request names the video's own page as referer, rebuilt from the id without the ?p=1
  // of the pasted link, whereas the view request names the home page.
  EXPECT_EQ(players[0].get_header_value("Referer"), "https://www.bili.test/video/BV1xx411c7mD");

  // No cid: no subtitles; a long description is enough, with a note, a short one is not.
  const auto described = fetchOk(fetcher, QStringLiteral("https://m.bili.test/video/BV1yy411c7mE"));
  EXPECT_EQ(described.text, QStringLiteral("视频：心电图入门\n简介：") + QString::fromStdString(thirty));
  EXPECT_EQ(described.note, QStringLiteral("该视频没有公开字幕，只取到了标题和简介"));
  EXPECT_EQ(fetchError(fetcher, QStringLiteral("https://www.bili.test/video/BV1zz411c7mF")),
            QStringLiteral("这个 B 站视频没有公开字幕，简介也太短，取不到可用内容"));
  EXPECT_EQ(fetchError(fetcher, QStringLiteral("https://www.bili.test/video/BV1aa411c7mG")),
            QStringLiteral("B 站视频信息获取失败：啥都木有"));

  // A short link is resolved first, then read as the video it names.
  auto o = options();
  // Makes the local site itself the short-link host, so the redirect registered below is really
  // requested. Its target is under .test, which has no public hosts, so the id must come from the
  // address and not from a page loaded there.
  o.bilibiliShortDomain = QStringLiteral("127.0.0.1");
  WebSourceFetcher shortLinks(&nam, o);
  site.redirect("/s/abc", "https://www.bili.test/video/BV1xx411c7mD?share=1");
  EXPECT_EQ(fetchOk(shortLinks, url("/s/abc")).title, QStringLiteral("心电图入门"));
  // Five in all: the video with subtitles, the described one, the one too short, the unknown id
  // and the short link. The last repeats the first video's id, so answers are not reused between
  // fetches.
  EXPECT_EQ(site.requests("/x/web-interface/view").size(), 5u);
}

TEST_F(BilibiliTest, SubtitleFailuresLeaveTheDescription) {
  // This video has a cid, so the subtitles are really tried; the long description is what remains
  // when they fail.
  const std::string thirty = utf8(QStringLiteral("这是一段足够长的视频简介，讲解心电图的基本波形和判读方法。"));
  // A protocol-relative subtitle address becomes https, which this plain server cannot answer.
  serve({{"BV1xx411c7mD", view(thirty)}},
        "{\"code\":0,\"data\":{\"subtitle\":{\"subtitles\":[{\"lan\":\"zh\",\"subtitle_url\":\"//127.0.0.1:" +
            std::to_string(site.port()) + "/sub/zh.json\"}]}}}");
  const auto result = fetchOk(fetcher, QStringLiteral("https://www.bili.test/video/BV1xx411c7mD"));
  EXPECT_EQ(result.note, QStringLiteral("该视频没有公开字幕，只取到了标题和简介"));
  // The https attempt breaks off before any HTTP request is read, so the handler records nothing.
  // Had the fetcher used plain http, the file would have been served and the result would hold
  // subtitles.
  EXPECT_TRUE(site.requests("/sub/zh.json").empty());

  auto o = options();
  // A prefix on the API base leads to a page that answers 200 with HTML. Unlike a failed subtitle
  // list, an unreadable view answer cannot be replaced by anything, so it ends the fetch with a
  // general error.
  o.bilibiliApiBase = site.base() + QStringLiteral("/broken");
  site.page("/broken/x/web-interface/view", "text/html", "<html>not json</html>");
  WebSourceFetcher broken(&nam, o);
  EXPECT_THROW(awaitTask(broken.fetch(QUrl(QStringLiteral("https://www.bili.test/video/BV1xx411c7mD")))), std::runtime_error);
  EXPECT_EQ(fetchError(broken, QStringLiteral("https://www.bili.test/video/BV1xx411c7mD")),
            QStringLiteral("(another error)"));
}

}  // namespace
