// The single-page editor's annotation file: its keys and order, the picture record's
// rounding and defaults, the empty default, a write cut short before its rename leaving the
// old file whole, and ids that would leave the folder.
#include "base/json.h"
#include "engine/operation_registry.h"
#include "pdf/core/pdf_operations.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

using base::Json;

// Holds one record of each kind. The picture's sides have two decimals, so rounding to one shows
// in both directions: 10.26 becomes 10.3 and 210.06 becomes 210.1, while 3.04 becomes 3.0 and
// 280.04 becomes 280.0. Its cloudUrl stays unset so that leaving out the key can be tested.
PdfAnnotationSet sample() {
  PdfAnnotationSet set;
  auto stroke = std::make_shared<PdfDrawingStroke>();
  stroke->id = QStringLiteral("s1");
  stroke->pageNumber = 2;
  stroke->points = {{10.04, 20.06, 0.5, 0}, {30, 40, 1, 0.25}};
  stroke->color = 0xFFFF0000;
  stroke->strokeWidth = 4;
  set.strokes.push_back(stroke);
  PdfStickyNote note;
  note.id = QStringLiteral("n1");
  note.text = QStringLiteral("心输出量");
  set.notes.push_back(note);
  PdfMaskRect mask;
  mask.id = QStringLiteral("m1");
  set.masks.push_back(mask);
  PdfImageItem image;
  image.id = QStringLiteral("img_1");
  image.x = 10.26;
  image.y = 3.04;
  image.width = 280.04;
  image.height = 210.06;
  image.localPath = QStringLiteral("/tmp/a.png");
  set.images.push_back(image);
  return set;
}

// Gives the keys in the order the object iterates them. The lists compared against are not
// alphabetical, so a Json type that sorted its keys would fail these tests.
std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(PageEditorFile, KeysInOrderAndPicturesRoundedWithoutAnEmptyCloudAddress) {
  // A fixed local time makes the text predictable: it is written with three digits of milliseconds
  // and no zone suffix.
  const Json file = buildPageEditorFile(QStringLiteral("zy_zhongyao"), sample(), base::Timestamp::fromLocal(2026, 3, 1, 9, 15, 2));
  EXPECT_EQ(keysOf(file), (std::vector<std::string>{"itemId", "updatedAt", "strokes", "notes", "masks", "images"}));
  EXPECT_EQ(file["itemId"], "zy_zhongyao");
  EXPECT_EQ(file["updatedAt"], "2026-03-01T09:15:02.000");
  const Json& image = file["images"][0];
  // Compared exactly, not within a tolerance: the stored number has to be the very double that the
  // literal 10.3 gives.
  EXPECT_EQ(image["x"].get<double>(), 10.3);
  EXPECT_EQ(image["y"].get<double>(), 3.0);
  EXPECT_EQ(image["width"].get<double>(), 280.0);
  EXPECT_EQ(image["height"].get<double>(), 210.1);
  EXPECT_FALSE(image.contains("cloudUrl"));
  PdfImageItem uploaded = sample().images[0];
  uploaded.cloudUrl = QStringLiteral("https://example.com/a.png");
  EXPECT_EQ(pageEditorImageToJson(uploaded)["cloudUrl"], "https://example.com/a.png");
  // Read back: the same records.
  const PdfAnnotationSet back = readPageEditorFile(file, base::Timestamp::now());
  ASSERT_EQ(back.strokes.size(), 1u);
  EXPECT_EQ(back.strokes[0]->pageNumber, 2);
  EXPECT_EQ(back.notes[0].text, QStringLiteral("心输出量"));
  EXPECT_EQ(back.masks[0].id, QStringLiteral("m1"));
  // The rounding is lossy: 280.04 went in and 280.0 comes back, so a set read from its file need
  // not equal the one saved.
  EXPECT_EQ(back.images[0].width, 280.0);
}

TEST(PageEditorFile, AnEmptyPictureTakesThisFilesDefaults) {
  const PdfImageItem i = pageEditorImageFromJson(Json::object());
  EXPECT_EQ(i.width, 240);
  EXPECT_EQ(i.height, 180);
  EXPECT_EQ(i.x, 100);
  EXPECT_EQ(i.y, 100);
  EXPECT_TRUE(i.localPath.isEmpty());
  EXPECT_FALSE(i.cloudUrl.has_value());
  EXPECT_FALSE(pageEditorImageToJson(i).contains("cloudUrl"));
  // The text is valid JSON, so the exception comes from reading the record. A missing width falls
  // back to 240, but one of the wrong type is refused.
  EXPECT_THROW(readPageEditorFile(*base::parseJson(QByteArray(R"({"images": [{"width": "wide"}]})")), base::Timestamp::now()),
               PdfRecordError);
}

class PageEditorStore : public ::testing::Test {
 protected:
  // The order of these members matters: the store's path is built from dir and its constructor
  // takes lane, so both must exist first. Destruction runs the other way, and the folder is
  // deleted last.
  QTemporaryDir dir;
  hz::base::Lane lane{QStringLiteral("pdf tiles"), 2};
  PdfPageEditorStore store{lane, dir.filePath(QStringLiteral("valuable_annotations")), nullptr};
};

TEST_F(PageEditorStore, SavesLoadAndTheEmptyDefault) {
  // An id never saved gives four empty arrays, without the itemId and updatedAt that a built file
  // carries.
  const Json empty = store.load(QStringLiteral("never"));
  EXPECT_EQ(keysOf(empty), (std::vector<std::string>{"strokes", "notes", "masks", "images"}));
  for (const auto& [k, v] : empty.items()) EXPECT_TRUE(v.is_array() && v.empty()) << k;
  const auto saved = test::awaitTask(store.save(QStringLiteral("zy"), sample(), false));
  ASSERT_TRUE(saved.saved) << saved.error.toStdString();
  const Json loaded = store.load(QStringLiteral("zy"));
  // The save result holds the same content that a later load reads from disk, time stamp included.
  EXPECT_EQ(loaded, saved.file);
  // A damaged file reads as the empty default.
  QFile f(store.filePath(QStringLiteral("zy")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{\"strokes\": [");
  // Closing flushes the cut-off text to disk before load reads it.
  f.close();
  EXPECT_EQ(store.load(QStringLiteral("zy")), empty);
}

TEST_F(PageEditorStore, AWriteCutShortLeavesTheOldFileWhole) {
  ASSERT_TRUE(test::awaitTask(store.save(QStringLiteral("zy"), sample(), false)).saved);
  const Json before = store.load(QStringLiteral("zy"));
  store.beforeRename = [] { return false; };  // the process dies before the rename
  // Saves an empty set on purpose: had it replaced the old file, the load below would differ from
  // the sample.
  const auto cut = test::awaitTask(store.save(QStringLiteral("zy"), PdfAnnotationSet{}, false));
  EXPECT_FALSE(cut.saved);
  EXPECT_FALSE(cut.error.isEmpty());
  EXPECT_EQ(store.load(QStringLiteral("zy")), before);
}

TEST_F(PageEditorStore, IdsStayOneFileInsideTheFolder) {
  const QString folder = QDir(store.folder()).absolutePath();
  for (const QString& id : {QStringLiteral("../../escape"), QStringLiteral("/etc/passwd"), QStringLiteral("a\\b"),
                           QStringLiteral(".."), QStringLiteral("hw_笔记_1")}) {
    const QFileInfo info(store.filePath(id));
    // absolutePath() is the directory without the file name, so a separator or parent step
    // surviving from the id would show up here.
    EXPECT_EQ(info.absolutePath(), folder) << id.toStdString();
    EXPECT_TRUE(info.fileName().endsWith(QStringLiteral(".json")));
  }
  // Turning a slash into an underscore alone would give both ids one file, and saving one item
  // would overwrite the other.
  EXPECT_NE(store.filePath(QStringLiteral("a/b")), store.filePath(QStringLiteral("a_b")));
}

TEST_F(PageEditorStore, SavedNotesGoToTheIndexTrimmedWithTheirPageAndOnlyAfterAWrite) {
  PdfPageEditorDocument doc(QStringLiteral("zy"), store);
  QList<QStringList> sent;
  doc.notesSaved = [&sent](QStringList texts) -> base::Task<> {
    // Adds one list per call, so the size of sent counts calls, not notes.
    sent << texts;
    co_return;
  };
  // The pages are out of order and the second text is blank. The expected list keeps the order of
  // adding, 3 then 2, and drops page 1.
  for (const auto& [page, text] : {std::pair{3, "  肾小球滤过  "}, std::pair{1, "   "}, std::pair{2, "Starling"}}) {
    PdfStickyNote n;
    n.id = QString::number(page);
    n.pageNumber = page;
    n.text = QString::fromUtf8(text);
    doc.edit().notes.push_back(n);
  }
  doc.commit();
  ASSERT_TRUE(test::awaitTask(doc.saveNow(false)).saved);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0], (QStringList{QStringLiteral("[第3页研读批注] 肾小球滤过"), QStringLiteral("[第2页研读批注] Starling")}));
  // A write that fails sends nothing and leaves the work unsaved.
  store.beforeRename = [] { return false; };
  doc.commit();
  EXPECT_FALSE(test::awaitTask(doc.saveNow(false)).saved);
  EXPECT_EQ(sent.size(), 1);
  EXPECT_TRUE(doc.hasUnsavedChanges());
}

// What an automation or the assistant does to a table open in the single-page editor: a typed
// note through the operation, one undo step of the document it names, refused for a document
// that is not open or arguments it cannot take.
TEST_F(PageEditorStore, TheAddNoteOperationTypesANoteOnAnOpenDocumentAsOneUndoStep) {
  engine::OperationRegistry operations;
  PdfOpenDocuments open;
  // The operation is registered while no document is open, yet finds doc once it is added, so it
  // looks documents up at the time of the call.
  registerPdfOperations(operations, open);
  PdfPageEditorDocument doc(QStringLiteral("zy"), store);
  doc.load();
  doc.setPageNumber(2);
  const auto call = [&](base::Json arguments) { return test::awaitTask(operations.call(QStringLiteral("pdf.addNote"), std::move(arguments))); };
  // doc exists and is loaded, but that is not enough: only documents added to open can be named.
  EXPECT_THROW(call(base::Json{{"document", "zy"}, {"text", "肾小球"}}), engine::OperationError) << "not open";
  open.add(doc);
  const base::Json added = call(base::Json{{"document", "zy"}, {"text", "  肾小球滤过  "}, {"x", 120}, {"y", 80}});
  ASSERT_EQ(doc.annotations().notes.size(), 1u);
  // Refers into the note list, so it is read only before the next call adds a note and may move
  // the elements.
  const PdfStickyNote& note = doc.annotations().notes[0];
  EXPECT_EQ(base::jsonString(added, "id"), note.id);
  EXPECT_EQ(note.text, QStringLiteral("肾小球滤过"));
  EXPECT_EQ(note.pageNumber, 2);  // the page shown
  EXPECT_EQ(note.x, 120);
  EXPECT_EQ(note.y, 80);
  EXPECT_TRUE(doc.hasUnsavedChanges());
  // An explicit page wins over the shown page 2. The font size of 500 is limited to 72 rather than
  // refused, unlike the page 0 further down.
  call(base::Json{{"document", "zy"}, {"text", "Starling"}, {"page", 3}, {"fontSize", 500}});
  ASSERT_EQ(doc.annotations().notes.size(), 2u);
  EXPECT_EQ(doc.annotations().notes[1].pageNumber, 3);
  EXPECT_EQ(doc.annotations().notes[1].fontSize, 72);
  // Takes back only the second note, since each call is an undo step of its own.
  ASSERT_TRUE(doc.undo());
  EXPECT_EQ(doc.annotations().notes.size(), 1u);
  // In turn: text that is blank once trimmed, a page below 1, a position that is not a number, a
  // document that is not open, and arguments that are not an object.
  for (const base::Json& refused :
       {base::Json{{"document", "zy"}, {"text", "   "}}, base::Json{{"document", "zy"}, {"text", "a"}, {"page", 0}},
        base::Json{{"document", "zy"}, {"text", "a"}, {"x", "left"}}, base::Json{{"document", "other"}, {"text", "a"}},
        base::Json::array()}) {
    SCOPED_TRACE(base::dumpJsonText(refused).toStdString());
    EXPECT_THROW(call(refused), engine::OperationError);
  }
  // Still the one note left after the undo: a refused call adds nothing before it throws.
  EXPECT_EQ(doc.annotations().notes.size(), 1u);
  // doc itself lives on, but once removed it is refused just as before it was added.
  open.remove(doc);
  EXPECT_THROW(call(base::Json{{"document", "zy"}, {"text", "a"}}), engine::OperationError);
}

}  // namespace
}  // namespace hz::pdf
