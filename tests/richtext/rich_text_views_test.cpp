// The read-only views: formulas laid out once typeset, links opened only for web
// addresses, selectable text copied.
#include "kit/ui/widget_style.h"
#include "richtext/core/formula_renderer.h"
#include "richtext/ui/rich_text_views.h"
#include "richtext/ui_support.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <gtest/gtest.h>

namespace hz::richtext {
namespace {

using hz::test::waitUntil;

// Stands in for the browser.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public Q_SLOTS:
  // QDesktopServices calls this slot through its name given as a string, so the name and the QUrl
  // parameter must stay as they are. A mismatch would show only at run time.
  void open(const QUrl& url) { opened << url; }
};

// The size and colour are repeated in the test that asks the renderer for the image; a change here
// has to be made there too.
TextStyle nodeStyle() {
  TextStyle s;
  s.font = kit::kitFont(kit::FontSpec{16});
  s.color = Qt::black;
  return s;
}

TEST(RichTextViews, NodeTextsWithAFormulaLayOutAgainOnceItIsTypeset) {
  // Declared before the host, so it is destroyed after the views that the host owns and that hold
  // a pointer to it.
  FormulaRenderer renderer;
  test::Host host;
  auto* plain = new MindMapNodeTextView(QStringLiteral("**心肌** 细胞"), nodeStyle(), {QStringLiteral("心肌")}, &renderer, &host);
  // Bold marks and a keyword alone don't need the Markdown layout; the formula in the next view
  // does.
  EXPECT_FALSE(plain->usesMarkdown());
  // A three-row matrix stands well above one line of its source text.
  const QString tex = QStringLiteral("\\begin{pmatrix}a\\\\b\\\\c\\end{pmatrix}");
  auto* view = new MindMapNodeTextView(QStringLiteral("面积 $%1$").arg(tex), nodeStyle(), {}, &renderer, &host);
  ASSERT_TRUE(view->usesMarkdown());
  // Taken before any waiting, while the view still lays out the formula's source text. Read later,
  // it could already include the typeset height and the growth would never be seen.
  const int before = view->sizeHint().height();
  // Asks for more than 16 pixels of growth, the font size, so that a small change in line height
  // isn't mistaken for the matrix.
  ASSERT_TRUE(waitUntil([&] { return view->sizeHint().height() > before + 16; }, 15000))
      << "the typeset matrix is taller than its source text";
  const auto image = renderer.image(tex, false, Qt::black, 16);
  ASSERT_TRUE(image && !image->isNull());
  EXPECT_GE(view->sizeHint().height(), int(image->ascent + image->descent)) << "the line holds the whole image";
}

TEST(RichTextViews, LinksOpenOnlyForWebAddressesThroughTheHandlerOrTheBrowser) {
  test::Host host(false, QSize(600, 300));
  UrlRecorder browser;
  // The schemes that must not open are registered too. If a view did pass on the file link, it
  // would be recorded here and fail the comparison, without starting a program on the machine.
  for (const char* scheme : {"https", "http", "file", "javascript", "mailto"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "open");
  const QString content = QStringLiteral("[官网官网官网](https://example.com/a)\n\n[本地本地本地](file:///etc/passwd)");

  QStringList tapped;
  // The first view has a tap handler and the second has none, so the second must fall back to the
  // browser. Both show the same two links.
  auto* handled = new ColoredMarkdownBody(content, false, std::nullopt,
                                          [&](const QString& text, const QString& href, const QString&) {
                                            tapped << text + QLatin1Char('|') + href;
                                          },
                                          nullptr, &host);
  auto* plain = new ColoredMarkdownBody(content, false, std::nullopt, {}, nullptr, &host);
  for (auto* body : {handled, plain}) {
    // The views are stacked at 0 and 150, each as tall as its content needs, so that neither
    // covers the other.
    body->setGeometry(0, body == handled ? 0 : 150, 600, body->heightForWidth(600));
    body->show();
    const int h = body->height();
    // The content is two one-line paragraphs, so a quarter and three quarters of the height fall
    // on the web link and the file link. The link texts are long enough to lie under x = 10.
    QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(10, h / 4));
    QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(10, 3 * h / 4));
  }
  EXPECT_EQ(tapped, QStringList{QStringLiteral("官网官网官网|https://example.com/a")});
  // One entry for two clicked web links: the view with a handler didn't also call the browser, and
  // neither view opened the file link.
  EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/a"))});
  // The handlers are global to the process and point at the local recorder, so they must be
  // removed before it goes out of scope.
  for (const char* scheme : {"https", "http", "file", "javascript", "mailto"})
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST(RichTextViews, SelectableTextIsChosenWithTheMouseAndCopied) {
  test::Host host(false, QSize(600, 300));
  const QString content = QStringLiteral("第一段 **加粗**\n\n第二段 $x$");
  auto* body = new ColoredMarkdownBody(content, true, std::nullopt, {}, nullptr, &host);
  // The control: the same text and the same drag, with selection switched off.
  auto* still = new ColoredMarkdownBody(content, false, std::nullopt, {}, nullptr, &host);
  for (auto* b : {body, still}) {
    b->setGeometry(0, b == body ? 0 : 150, 600, b->heightForWidth(600));
    b->show();
    const QPoint end(590, b->height() - 2);
    // The drag runs from the top left corner through the middle to the end of the last line, so it
    // covers the whole text.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(0, 2));
    QTest::mouseMove(b, QPoint(300, b->height() / 2));
    QTest::mouseMove(b, end);
    QTest::mouseRelease(b, Qt::LeftButton, {}, end);
  }
  // The selection is the text as shown: the bold marks are gone, the paragraph gap is a single
  // line feed, and the formula is given as its source with the dollar signs.
  EXPECT_EQ(body->selectedText(), QStringLiteral("第一段 加粗\n第二段 $x$"));
  EXPECT_TRUE(still->selectedText().isEmpty());
  body->setFocus();
  QTest::keySequence(body, QKeySequence::Copy);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), body->selectedText());
}

}  // namespace
}  // namespace hz::richtext

#include "rich_text_views_test.moc"
