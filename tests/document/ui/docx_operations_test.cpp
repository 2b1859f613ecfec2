// The Word text's edits as the window's operations: each edit on a text, run through the
// operation registry (its text and selection after), what they refuse, and the same edits on
// the text of an open editor page (one undo step each; a page that went is no longer named).
#include "../../editing/fake_editor_clock.h"
#include "base/json.h"
#include "document/core/docx_edit_document.h"
#include "document/core/docx_open_documents.h"
#include "document/core/docx_operations.h"
#include "document/core/docx_text_bridge.h"
#include "document/ui/docx_editor_page.h"
#include "engine/command_registry.h"
#include "engine/operation_registry.h"
#include "support/await_task.h"

#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <string>

using namespace hz;
using namespace hz::document;
using base::Json;

namespace {

// An editor for the text as the operations see it: the steps recorded and the selection shown.
class TextHost final : public DocxEditHost {
 public:
  // The name the calls pass as document; a call with another one is refused, as WhatTheyRefuse
  // checks.
  QString identity() const override { return QStringLiteral("讲义"); }
  bool editable() const override { return writable; }
  // Counts the announcements of an edit, not changes of the text: an edit that applies nothing
  // still adds one.
  void beforeEdit() override { ++steps; }
  void showAllCharacters(bool shown) override { shownAll += shown ? 1 : 0; }
  QString textWithAllCharacters() const override { return QString(); }
  void select(TextRange range) override { selected = range; }
  double baseFontSize() const override { return 15; }

  bool writable = true;
  int steps = 0;
  int shownAll = 0;
  // Empty until select is called, which keeps no selection apart from a caret at 0.
  std::optional<TextRange> selected;
};

// The members are built in the order written and destroyed in reverse: document refers to text and
// host, and entry to open and document, so entry stays below the others it uses.
struct DocumentOperations : ::testing::Test {
  QTextDocument text;
  TextHost host;
  DocxEditDocument document{text, host};
  DocxOpenDocuments open;
  engine::OperationRegistry operations;
  std::optional<DocxOpenDocuments::Entry> entry{std::in_place, &open, document};
  DocumentOperations() { registerDocumentOperations(operations, open); }

  Json call(const std::string& id, Json arguments) {
    return test::awaitTask(operations.call(QString::fromStdString(id), std::move(arguments)));
  }
};

// The pad holds for the host's font size of 15; with kTwenty it makes 27 + 20 = 47 characters, the
// end the alignment case expects.
const QString kPad(27, QChar(0x3000));  // a right-aligned line of twenty characters at 15 px
const QString kTwenty(20, QChar(0x5B57));

}  // namespace

// Positions count the characters of the text, and which marks are characters differs: cloze
// braces, heading hashes and line numbers are, so the selection moves with them, while bold stars
// and font tags exist only in the markup and leave from and to unchanged.
TEST_F(DocumentOperations, EachEditGivesItsTextAndSelection) {
  struct Case {
    const char* what;
    QString markup;
    std::string id;
    Json arguments;  // besides the document
    QString after;
    bool applied;
    int from;
    int to;
  };
  const Case cases[] = {
      {"a heading on the caret's line", QStringLiteral("肾小球\n滤过"), "document.applyHeading", {{"from", 5}, {"to", 5}, {"level", 2}},
       QStringLiteral("肾小球\n## 滤过"), true, 9, 9},
      {"body text again", QStringLiteral("# 标题\n正文"), "document.applyHeading", {{"from", 3}, {"to", 0}, {"level", 0}},
       QStringLiteral("标题\n正文"), true, 2, 2},
      {"a cloze around a selection", QStringLiteral("抑制细胞壁合成"), "document.toggleCloze", {{"from", 2}, {"to", 5}},
       QStringLiteral("抑制{{细胞壁}}合成"), true, 4, 7},
      {"a cloze taken off", QStringLiteral("抑制{{细胞壁}}合成"), "document.toggleCloze", {{"from", 4}, {"to", 7}},
       QStringLiteral("抑制细胞壁合成"), true, 2, 5},
      {"no cloze at a caret", QStringLiteral("抑制细胞壁合成"), "document.toggleCloze", {{"from", 3}, {"to", 3}},
       QStringLiteral("抑制细胞壁合成"), false, 3, 3},
      {"numbered lines", QStringLiteral("甲\n乙"), "document.applyNumberingStyle", {{"from", 0}, {"to", 3}, {"style", "arabic_dot"}},
       QStringLiteral("1. 甲\n2. 乙"), true, 0, 9},
      {"numbers cleared, the selection moved with the text", QStringLiteral("1. 甲\n2. 乙"), "document.applyNumberingStyle",
       {{"from", 0}, {"to", 9}, {"style", "clear"}}, QStringLiteral("甲\n乙"), true, 0, 3},
      {"a right-aligned line", kTwenty, "document.applyParagraphAlignment", {{"from", 2}, {"to", 2}, {"align", "right"}},
       kPad + kTwenty, true, 0, 47},
      {"bold on a selection made backwards", QStringLiteral("粗体字"), "document.applyTextFormat", {{"from", 2}, {"to", 0}, {"mark", "**"}},
       QStringLiteral("**粗体**字"), true, 2, 0},
      {"bold taken off where all of it is bold", QStringLiteral("**粗体**字"), "document.applyTextFormat",
       {{"from", 0}, {"to", 2}, {"mark", "**"}}, QStringLiteral("粗体字"), true, 0, 2},
      {"no mark at a caret", QStringLiteral("粗体字"), "document.applyTextFormat", {{"from", 1}, {"to", 1}, {"mark", "*"}},
       QStringLiteral("粗体字"), false, 1, 1},
      {"a text colour", QStringLiteral("红字"), "document.applyTextColor", {{"from", 0}, {"to", 1}, {"color", "#E11D48"}},
       QStringLiteral("<font color=\"#e11d48\">红</font>字"), true, 0, 1},
      {"a highlight", QStringLiteral("亮字"), "document.applyHighlightColor", {{"from", 0}, {"to", 1}, {"color", "#FEF08A"}},
       QStringLiteral("<font bgcolor=\"#fef08a\">亮</font>字"), true, 0, 1},
      {"a highlight cleared", QStringLiteral("<font bgcolor=\"#fef08a\">亮</font>字"), "document.applyHighlightColor", {{"from", 0}, {"to", 2}},
       QStringLiteral("亮字"), true, 0, 2},
  };
  for (const Case& c : cases) {
    // One text and host serve every case, so the text is loaded anew and the count and selection
    // are cleared before each call.
    loadMarkup(text, c.markup);
    host.steps = 0;
    host.selected.reset();
    Json arguments = c.arguments;
    arguments["document"] = "讲义";
    const Json r = call(c.id, arguments);
    EXPECT_EQ(document.markup(), c.after) << c.what;
    EXPECT_EQ(r, (Json{{"applied", c.applied}, {"from", c.from}, {"to", c.to}})) << c.what;
    // The two cases with applied false expect a step too.
    EXPECT_EQ(host.steps, 1) << c.what << ": one undo step, recorded before the edit";
  }
}

TEST_F(DocumentOperations, ReplaceAllCountsAndReachesEveryCharacter) {
  struct Case {
    QString markup;
    Json arguments;
    QString after;
    int count;
  };
  // Matching ignores case, so ABC abc Abc gives 3. Matches do not overlap: aaaa holds aa at 0 and
  // 2, which gives 2 and not 3. Without a replacement the needle is deleted, and the bold beside
  // it survives.
  const Case cases[] = {
      {QStringLiteral("肾小球，肾小管"), {{"needle", "肾"}, {"replacement", "腎"}}, QStringLiteral("腎小球，腎小管"), 2},
      {QStringLiteral("ABC abc Abc"), {{"needle", "abc"}, {"replacement", "x"}}, QStringLiteral("x x x"), 3},
      {QStringLiteral("aaaa"), {{"needle", "aa"}, {"replacement", "b"}}, QStringLiteral("bb"), 2},
      {QStringLiteral("去掉**粗**的字"), {{"needle", "的"}}, QStringLiteral("去掉**粗**字"), 1},
      {QStringLiteral("无"), {{"needle", "有"}, {"replacement", "x"}}, QStringLiteral("无"), 0},
  };
  for (const Case& c : cases) {
    loadMarkup(text, c.markup);
    host.shownAll = 0;
    host.selected.reset();
    Json arguments = c.arguments;
    arguments["document"] = "讲义";
    EXPECT_EQ(call("document.replaceAll", arguments), (Json{{"count", c.count}})) << c.markup.toStdString();
    EXPECT_EQ(document.markup(), c.after) << c.markup.toStdString();
    // Expected for the case with no match as well, so the showing does not depend on a hit.
    EXPECT_EQ(host.shownAll, 1) << "drawn tables show their rows to the replace";
    if (c.count > 0) EXPECT_EQ(host.selected, (TextRange{0, 0})) << "the caret goes to the start";
  }
}

TEST_F(DocumentOperations, WhatTheyRefuse) {
  // Two characters make 2 the last valid position, the caret after the end, and 3 the first one
  // refused.
  loadMarkup(text, QStringLiteral("甲乙"));
  struct Case {
    std::string id;
    Json arguments;
    std::string why;
  };
  // Each case is wrong in one argument, so the message can be tied to it. The number written as a
  // string is refused rather than converted, and an empty needle is an error and not a count of 0.
  const Case cases[] = {
      {"document.toggleCloze", {{"document", "别的"}, {"from", 0}, {"to", 1}}, "no Word document open in this window is named 别的"},
      {"document.toggleCloze", {{"from", 0}, {"to", 1}}, "the argument document is missing"},
      {"document.toggleCloze", {{"document", "讲义"}, {"from", 0}, {"to", 3}}, "the argument to lies outside the text (0 to 2)"},
      {"document.toggleCloze", {{"document", "讲义"}, {"from", "0"}, {"to", 1}}, "the argument from is not a whole number"},
      {"document.applyHeading", {{"document", "讲义"}, {"from", 0}, {"to", 0}, {"level", 4}}, "the argument level is none of 0, 1, 2, 3"},
      {"document.applyNumberingStyle", {{"document", "讲义"}, {"from", 0}, {"to", 0}, {"style", "roman"}},
       "no numbering style is named roman"},
      {"document.applyTextFormat", {{"document", "讲义"}, {"from", 0}, {"to", 1}, {"mark", "<b>"}}, "no inline mark is written <b>"},
      {"document.applyParagraphAlignment", {{"document", "讲义"}, {"from", 0}, {"to", 0}, {"align", "middle"}},
       "the argument align is none of left, center, right, justify"},
      {"document.applyTextColor", {{"document", "讲义"}, {"from", 0}, {"to", 1}, {"color", "red"}}, "the argument color is no #RRGGBB colour"},
      {"document.replaceAll", {{"document", "讲义"}, {"needle", ""}}, "the argument needle is empty"},
  };
  for (const Case& c : cases) {
    try {
      call(c.id, c.arguments);
      ADD_FAILURE() << c.id << " took " << c.arguments.dump();
    } catch (const engine::OperationError& e) {
      EXPECT_EQ(std::string(e.what()), c.why) << c.id;
    }
  }
  // A read-only document is listed, and keeps its text through every edit.
  host.writable = false;
  EXPECT_EQ(call("document.openDocuments", Json::object()), (Json{{"documents", {{{"document", "讲义"}}}}}));
  for (const char* id : {"document.applyHeading", "document.toggleCloze", "document.replaceAll", "document.applyTextFormat"}) {
    try {
      // One set of arguments serves all four operations: each finds the ones it reads, with valid
      // values, so read-only is the only reason left to refuse.
      call(id, {{"document", "讲义"}, {"from", 0}, {"to", 1}, {"level", 1}, {"needle", "甲"}, {"mark", "**"}});
      ADD_FAILURE() << id << " was taken on a read-only document";
    } catch (const engine::OperationError& e) {
      EXPECT_EQ(std::string(e.what()), "the document 讲义 is open read-only") << id;
    }
  }
  EXPECT_EQ(document.markup(), QStringLiteral("甲乙"));
  // The count was not reset in this test, so it covers the bad arguments above too: a refusal must
  // come before beforeEdit, or a step would be recorded for an edit that never happened.
  EXPECT_EQ(host.steps, 0);
  // The document and its host still exist here; only the entry's end takes the name off the list.
  entry.reset();
  EXPECT_EQ(call("document.openDocuments", Json::object()), (Json{{"documents", Json::array()}}));
}

TEST(DocumentOperationsOnAPage, AnEditIsTheTextsOneUndoStepAndTheCaretShows) {
  engine::CommandRegistry windowCommands;
  test::FakeEditorClock clock;
  DocxOpenDocuments open;
  engine::OperationRegistry operations;
  registerDocumentOperations(operations, open);
  DocxEditorParams params;
  params.document = DocxDocument(QStringLiteral("药理讲义"), {DocxBlock(QStringLiteral("抑制细胞壁合成"), DocxBlockType::paragraph)});
  params.origin = DocxOrigin::CloudNote;
  DocxEditorServices s;
  s.commands = &windowCommands;
  s.clock = &clock;
  s.checkDraftOnShow = false;
  // The page gets the same list the operations read; through it the calls below find the page by
  // its title.
  s.open = &open;
  auto page = std::make_unique<DocxEditorPage>(std::move(params), std::move(s));
  page->resize(900, 700);
  page->show();
  const auto call = [&](const char* id, Json arguments) {
    return test::awaitTask(operations.call(QString::fromLatin1(id), std::move(arguments)));
  };
  const QString before = page->markup();
  ASSERT_EQ(call("document.openDocuments", Json::object()), (Json{{"documents", {{{"document", "药理讲义"}}}}}));

  // The two opening braces go in before the selection, so 2 and 5 move to 4 and 7 and still
  // enclose the same three characters.
  EXPECT_EQ(call("document.toggleCloze", {{"document", "药理讲义"}, {"from", 2}, {"to", 5}}),
            (Json{{"applied", true}, {"from", 4}, {"to", 7}}));
  EXPECT_EQ(page->markup(), QStringLiteral("抑制{{细胞壁}}合成"));
  EXPECT_EQ(page->editor()->textCursor().selectedText(), QStringLiteral("细胞壁")) << "the page shows the selection after the edit";
  EXPECT_TRUE(page->isModified());
  // A single undo must restore the text; were the two pairs of braces recorded apart, one pair
  // would remain.
  page->undo();
  EXPECT_EQ(page->markup(), before) << "the edit is one step of the page's history";
  page->redo();
  EXPECT_EQ(page->markup(), QStringLiteral("抑制{{细胞壁}}合成"));

  // Nothing takes the page off the list by hand; its destruction has to do it, or the list would
  // still name a page that is gone.
  page.reset();
  EXPECT_EQ(call("document.openDocuments", Json::object()), (Json{{"documents", Json::array()}}));
}
