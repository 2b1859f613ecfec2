// Text from a map or from the user is shown as written on every page, never taken for
// markup: a crafted title shows no fake message and loads no picture.
#include "base/json.h"
#include "support/window_registry.h"
#include "kit/kit_test_host.h"
#include "kit/ui/styled_list_item.h"
#include "mindmap/panels_ui/mind_map_tags_dialog.h"
#include "mindmap/panels_ui/panel_parts.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "richtext/ui/themed_label.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace hz::mindmap;

namespace {

const QString kCrafted = QStringLiteral(R"(<b>会话已过期</b><img src="file:///etc/hz-probe.png"><a href="x">请重新登录</a>)");

// What a reader sees of a text that Qt may take for markup (labels and tooltips alike).
QString shownText(const QString& text, Qt::TextFormat format) {
  const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
  if (!rich) return text;
  QTextDocument doc;
  doc.setHtml(text);
  return doc.toPlainText();
}

// Every label and tooltip below `root` that carries the crafted text shows it literally;
// the count of those that carry it.
int expectLiteral(QWidget* root, const char* page) {
  int found = 0;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets << root;
  for (QWidget* w : widgets) {
    if (auto* l = qobject_cast<QLabel*>(w); l && l->text().contains(QStringLiteral("会话已过期"))) {
      ++found;
      EXPECT_EQ(shownText(l->text(), l->textFormat()), kCrafted) << page << ": " << l->metaObject()->className();
    }
    if (w->toolTip().contains(QStringLiteral("会话已过期"))) {
      ++found;
      EXPECT_EQ(shownText(w->toolTip(), Qt::AutoText).trimmed(), kCrafted) << page << ": tooltip of "
                                                                              << w->metaObject()->className();
    }
  }
  return found;
}

}  // namespace

TEST(PlainText, CraftedTextIsShownLiterallyOnEveryPage) {
  hz::kit::test::Host host(false, QSize(1000, 700));
  auto* layout = new QVBoxLayout(&host);
  struct Page {
    const char* name;
    std::function<QWidget*()> make;
  };
  const QString rootText = kCrafted;
  const Page pages[] = {
      {"the editor's title bar",
       [&]() -> QWidget* {
         hz::seams::MindMapEditorParams p;
         hz::base::Json doc = {{"rootNode", {{"id", "r"}, {"text", rootText.toStdString()}}}, {"title", rootText.toStdString()}};
         p.content = QString::fromStdString(doc.dump());
         p.title = QStringLiteral("t");
         EditorPageServices s;
         s.commands = &hz::test::windowRegistryOf(host);
         s.toast = [](const QString&, hz::kit::ToastKind) {};
         s.close = [](QWidget*) {};
         return new RavelMindMapEditor(std::move(p), std::move(s));
       }},
      {"a list item's subtitle",
       [&]() -> QWidget* {
         return new hz::kit::StyledListItem({hz::kit::KitIcon::Info, std::nullopt, QStringLiteral("标题"), kCrafted});
       }},
      {"a themed label", [&]() -> QWidget* { return new hz::richtext::ThemedLabel(kCrafted, hz::kit::FontSpec{13}, hz::richtext::TextRole::Text); }},
      {"the tag dialog's chips",
       [&]() -> QWidget* { return new MindMapTagEditDialog({kCrafted}, {kCrafted + QStringLiteral(" ")}, [](auto) {}); }},
      {"a tag chip", [&]() -> QWidget* { return new TagChip(kCrafted, TagChip::Kind::removable, false); }},
  };
  for (const Page& page : pages) {
    std::unique_ptr<QWidget> w(page.make());
    layout->addWidget(w.get());
    w->show();
    QTest::qWait(10);
    EXPECT_GT(expectLiteral(w.get(), page.name), 0) << page.name << ": the crafted text is not shown at all";
  }
}

// A title of 40,000 bold marks is text like any other: the page opens and shows it as typed.
TEST(PlainText, AHugeMarkupTitleIsShownAsText) {
  hz::kit::test::Host host(false, QSize(1000, 700));
  QString title;
  for (int i = 0; i < 40000; ++i) title += QStringLiteral("<b>");
  hz::seams::MindMapEditorParams p;
  p.content = QString::fromStdString(
      hz::base::Json{{"rootNode", {{"id", "r"}, {"text", title.toStdString()}}}, {"title", title.toStdString()}}.dump());
  p.title = QStringLiteral("t");
  EditorPageServices s;
  s.commands = &hz::test::windowRegistryOf(host);
  RavelMindMapEditor page(std::move(p), std::move(s), &host);
  page.show();
  // Every label that holds it (the narrow window's title row too) takes it as text; one shows.
  int shown = 0;
  int holding = 0;
  for (QLabel* l : page.findChildren<QLabel*>()) {
    if (l->text() != title) continue;
    ++holding;
    shown += l->isVisible();
    EXPECT_EQ(l->textFormat(), Qt::PlainText);
  }
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(holding, 2);
}
