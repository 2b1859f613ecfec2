// Quick notes driven through the "创建研读笔记" dialog offscreen over the real sources service:
// what the studio list and the sources get, default titles that never collide, which toast
// is shown; and the suggested-question chips.
#include "assistant/sources_fixture.h"
#include "assistant/panes_ui/suggested_questions.h"
#include "assistant/studio_ui/quick_note_dialog.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_text_field.h"

#include <QSignalSpy>

namespace hz::assistant::test {
namespace {

// Exercises the quick-note dialog end to end: each note test opens it on an offscreen host, types,
// presses an action and compares the outcome, the stored artifacts, the ingested sources and the
// toasts. The fixture wires the notes object to the inherited store and sources service, so one
// save can be followed to both places. Toasts are kept as "kind|text" and pile up within a test,
// which is why later checks index the second entry. The last test leaves the dialog aside and
// covers the suggested-question chips alone.
class QuickNoteDialog : public SourcesFixture {
 protected:
  void SetUp() override {
    SourcesFixture::SetUp();
    store.notebooks[0].title = QStringLiteral("心内科");
  }
  // Built by quickDeps() while the fixture is constructed, so before SetUp() runs. This works
  // because the dependencies hold the store's address and lambdas over this, which read the
  // fixture's state when called.
  QuickNotes notes{quickDeps()};
  kit::test::Host host;
  QStringList toasts;

  QuickNotesDeps quickDeps() {
    QuickNotesDeps d;
    d.store = &store;
    d.ingestText = [this](QString id, QString text, QString title) {
      return sources.ingestText(ask, std::move(id), std::move(text), std::move(title));
    };
    // Reads clock at each call, so a test that changes it would be followed.
    d.now = [this] { return clock; };
    return d;
  }
  // Returns a copy, so call it again after a save to see the new artifacts. It dereferences the
  // lookup directly: "nb1" must still be in the store.
  Notebook space() { return *store.find(QStringLiteral("nb1")); }
  // The ASSERT leaves only this helper, not the calling test; a field that never shows is recorded
  // as a fatal failure while the caller goes on to its next line.
  void type(const QString& field, const QString& text) {
    kit::AppGlassTextField* f = nullptr;
    // A closed dialog's fields may linger until deleted: the shown one counts.
    ASSERT_TRUE(hz::test::waitUntil([&] {
      for (auto* c : host.findChildren<kit::AppGlassTextField*>(field))
        if (c->isVisible()) f = c;
      return f != nullptr;
    }));
    f->setText(text);
  }
  // Opens the dialog, types, presses `action` and waits for the outcome.
  QuickNoteOutcome run(const QString& title, const QString& body, const QString& action = QStringLiteral("保存笔记"),
                       QuickNoteDialogRequest request = {}) {
    // An absent space is replaced by "nb1", so the case of no active space can't be driven through
    // this helper.
    if (!request.active) request.active = space();
    // The dialog has to be running before type() looks for its fields, and the outcome arrives
    // only after an action is pressed.
    kit::test::Running<QuickNoteOutcome> running(showCreateQuickNoteDialog(
        &host, notes, request, [this](kit::ToastKind k, const QString& t) { toasts << QString::number(int(k)) + u'|' + t; }));
    type(QStringLiteral("quickNoteTitleField"), title);
    type(QStringLiteral("quickNoteBodyField"), body);
    EXPECT_TRUE(kit::test::pressAction(&host, action));
    EXPECT_TRUE(running.wait(5000));
    // The next dialog's actions are the only ones once this one has gone.
    EXPECT_TRUE(hz::test::waitUntil([this] { return host.findChildren<kit::AppGlassDialogAction*>().isEmpty(); }));
    // On a timeout the result isn't read; a default outcome is returned and the failed EXPECT
    // above tells why.
    return running.done() ? running.result() : QuickNoteOutcome{};
  }
  static QString ok(const QString& t) { return QString::number(int(kit::ToastKind::Success)) + u'|' + t; }
};

TEST_F(QuickNoteDialog, NotesGoToTheStudioListAndTheSourcesUnderTitlesThatNeverCollide) {
  // With no title the note is numbered, and the body's outer spaces are cut: "  心衰要点  " is stored
  // as "心衰要点". The source carries the same title behind 【笔记】.
  QuickNoteOutcome out = run(QString(), QStringLiteral("  心衰要点  "));
  EXPECT_EQ(out.result, QuickNoteOutcome::Result::saved);
  ASSERT_EQ(space().artifacts.size(), 1u);
  const NotebookStudioArtifact a = space().artifacts[0];
  EXPECT_EQ(a.title, QStringLiteral("研读笔记 1"));
  EXPECT_EQ(a.type, QStringLiteral("note"));
  EXPECT_EQ(a.bookTitle, QStringLiteral("心内科"));
  EXPECT_EQ(a.content, QStringLiteral("心衰要点"));
  EXPECT_FALSE(a.isUnread);
  EXPECT_FALSE(a.refId);
  EXPECT_EQ(storedTitles(), QStringList{QStringLiteral("【笔记】研读笔记 1:ready")});
  EXPECT_EQ(toasts, QStringList{ok(QStringLiteral("笔记已保存至「心内科」与右下角列表"))});

  // The user removes the first link; its source stays. The count alone would give 研读笔记 1
  // again and replace that source.
  store.notebooks[0].artifacts.clear();
  out = run(QString(), QStringLiteral("房颤要点"));
  EXPECT_EQ(out.noteTitle, QStringLiteral("研读笔记 2"));
  EXPECT_EQ(storedTitles(), (QStringList{QStringLiteral("【笔记】研读笔记 1:ready"), QStringLiteral("【笔记】研读笔记 2:ready")}));
  // The first source still holds its own text, which shows that the second note was added beside
  // it and didn't overwrite it.
  EXPECT_EQ(hz::test::awaitTask(sources.readSourceText(QStringLiteral("nb1"), stored()[0])), QStringLiteral("心衰要点"));

  // A typed title is used as it stands.
  out = run(QStringLiteral(" 查房记录 "), QStringLiteral("内容"));
  EXPECT_EQ(space().artifacts[0].title, QStringLiteral("查房记录"));
  EXPECT_EQ(stored().back().title, QStringLiteral("【笔记】查房记录"));
}

TEST_F(QuickNoteDialog, CancelAndBlankSaveNothingAndSayNothing) {
  // Cancelling drops a body that could have been saved. In the second run the save button is
  // pressed, but a body of spaces and line breaks counts as empty even though a title was typed.
  const QuickNoteOutcome cancelled = run(QString(), QStringLiteral("心衰要点"), QStringLiteral("取消"));
  const QuickNoteOutcome blank = run(QStringLiteral("标题"), QStringLiteral("  \n \n "));
  for (const QuickNoteOutcome* o : {&cancelled, &blank}) EXPECT_EQ(o->result, QuickNoteOutcome::Result::nothing);
  EXPECT_TRUE(space().artifacts.empty());
  EXPECT_TRUE(stored().empty());
  EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(QuickNoteDialog, NoSuccessToastWhenTheSourceWasNotAdded) {
  // With no stored consent and a refusal when asked, the text can't become a source. The studio
  // link is kept all the same, so the outcome is a partial save with a warning.
  consentStored = false;
  agree = false;
  const QuickNoteOutcome out = run(QString(), QStringLiteral("心衰要点"));
  EXPECT_EQ(out.result, QuickNoteOutcome::Result::savedWithoutSource);
  EXPECT_EQ(space().artifacts.size(), 1u);
  EXPECT_TRUE(stored().empty());
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_TRUE(toasts[0].startsWith(QString::number(int(kit::ToastKind::Warning)) + u'|')) << toasts[0].toStdString();

  // A space that is gone: an error, no success.
  consentStored = true;
  QuickNoteDialogRequest gone;
  Notebook missing;
  missing.id = QStringLiteral("nb-gone");
  gone.active = missing;
  const QuickNoteOutcome failed = run(QString(), QStringLiteral("正文"), QStringLiteral("保存笔记"), gone);
  EXPECT_EQ(failed.result, QuickNoteOutcome::Result::failed);
  // The warning from the first save is still at index 0, so the error is the second entry.
  ASSERT_EQ(toasts.size(), 2);
  EXPECT_TRUE(toasts[1].startsWith(QString::number(int(kit::ToastKind::Error)) + QStringLiteral("|保存笔记失败: ")));
}

TEST_F(QuickNoteDialog, WithoutAnActiveSpaceTheDefaultSpaceTakesTheNote) {
  // With the list emptied, space() would have nothing to return, so the dialog is started here
  // directly with a request that names no space.
  store.notebooks.clear();
  QuickNoteDialogRequest none;
  kit::test::Running<QuickNoteOutcome> running(showCreateQuickNoteDialog(
      &host, notes, none, [this](kit::ToastKind k, const QString& t) { toasts << QString::number(int(k)) + u'|' + t; }));
  type(QStringLiteral("quickNoteBodyField"), QStringLiteral("正文"));
  ASSERT_TRUE(kit::test::pressAction(&host, QStringLiteral("保存笔记")));
  ASSERT_TRUE(running.wait(5000));
  EXPECT_EQ(running.result().spaceTitle, QStringLiteral("内科学"));
  // The store was empty before, so this one notebook was added by the save itself, and the note
  // landed in it.
  ASSERT_EQ(store.notebooks.size(), 1u);
  EXPECT_EQ(store.notebooks[0].id, QStringLiteral("w1"));
  EXPECT_EQ(store.notebooks[0].artifacts.size(), 1u);
}

TEST_F(QuickNoteDialog, InitialValuesFillTheFields) {
  QuickNoteDialogRequest r;
  r.active = space();
  r.initialTitle = QStringLiteral("芮可回答");
  r.initialContent = QStringLiteral("答案正文");
  kit::test::Running<QuickNoteOutcome> running(showCreateQuickNoteDialog(&host, notes, r, [](kit::ToastKind, const QString&) {}));
  // Saved without typing anything: whatever reaches the store can only have come from the request.
  ASSERT_TRUE(kit::test::pressAction(&host, QStringLiteral("保存笔记")));
  ASSERT_TRUE(running.wait(5000));
  ASSERT_EQ(space().artifacts.size(), 1u);
  EXPECT_EQ(space().artifacts[0].title, QStringLiteral("芮可回答"));
  EXPECT_EQ(space().artifacts[0].content, QStringLiteral("答案正文"));
}

TEST(SuggestedQuestionChips, TapsAskTheQuestionAndTheWelcomeViewTakesFour) {
  kit::test::Host host;
  NotebookSourceItem a, b;
  a.suggestedQuestions = {QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3")};
  b.suggestedQuestions = {QStringLiteral("Q4"), QStringLiteral("Q5")};
  // Questions are taken in the order of the sources up to the limit, four when none is given. Here
  // a gives three and b one, so Q5 is left out; with b first and a limit of 3 the result is Q4,
  // Q5, Q1.
  EXPECT_EQ(SuggestedQuestions::gather({a, b}), (QStringList{"Q1", "Q2", "Q3", "Q4"}));
  EXPECT_EQ(SuggestedQuestions::gather({b, a}, 3), (QStringList{"Q4", "Q5", "Q1"}));

  // The host is the parent and deletes the widget, so the test doesn't.
  auto* chips = new SuggestedQuestions(&host);
  // Without a limit all five questions get a chip. The next call replaces them with four and
  // doesn't append.
  chips->setQuestions(b.suggestedQuestions + a.suggestedQuestions);
  ASSERT_EQ(chips->chips().size(), 5u);
  chips->setQuestions(SuggestedQuestions::gather({a, b}), 4);
  ASSERT_EQ(chips->chips().size(), 4u);
  chips->show();
  QSignalSpy tapped(chips, &SuggestedQuestions::questionTapped);
  QTest::mouseClick(chips->chips()[2], Qt::LeftButton);
  ASSERT_EQ(tapped.size(), 1);
  EXPECT_EQ(tapped[0][0].toString(), QStringLiteral("Q3"));

  const QColor primary(0, 100, 200);
  // The tolerance absorbs the rounding of the stored alpha, and the two ranges, 0.07 to 0.09 and
  // 0.17 to 0.19, stay apart, so a mix-up of the two states would be noticed.
  EXPECT_NEAR(SuggestedQuestionChip::tintFor(primary, false).alphaF(), 0.08, 0.01);
  EXPECT_NEAR(SuggestedQuestionChip::tintFor(primary, true).alphaF(), 0.18, 0.01);
  // An empty list hides the whole widget, although show() was called on it earlier.
  chips->setQuestions({});
  EXPECT_TRUE(chips->chips().empty());
  EXPECT_FALSE(chips->isVisible());
}

}  // namespace
}  // namespace hz::assistant::test
