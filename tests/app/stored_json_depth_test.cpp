// Every reader of the program's stored files and of the snapshots it merges, handed a text
// nested 100,000 deep where it reads: each takes it for damaged (or, where the reader skips
// what it cannot read, leaves it out) and goes on; none builds a value that deep, whose every
// copy, print or comparison would recurse once per level until the stack runs out.
#include "automation/core/workflow_run_store.h"
#include "banks/core/bank_records.h"
#include "banks/core/bank_user_items.h"
#include "banks/core/media_packs.h"
#include "base/json.h"
#include "base/json_depth.h"
#include "base/lanes.h"
#include "flashcards/core/map_card_import.h"
#include "materials/core/notes_catalog_service.h"
#include "mindmap/export/mind_map_file.h"
#include "mindmap/model/map_event_reader.h"
#include "mindmap/settings/qelt_mnemonic.h"
#include "mindmap/store/mind_map_history_store.h"
#include "neurolab/core/neurolab_service.h"
#include "notes/core/document_recovery_service.h"
#include "notes/core/note_database.h"
#include "notes/core/note_search_text.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/core/pdf_scroll_annotation_store.h"
#include "platform/package_info.h"
#include "platform/preference_store.h"
#include "review/core/snapshot_reader.h"
#include "review/plan/review_content.h"
#include "shell/core/file_open_rules.h"
#include "assistant/sources/chunk_index.h"
#include "trainers/core/abg_training_service.h"
#include "trainers/core/sound_bank_service.h"
#include "trainers/core/symptom_knowledge_service.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <type_traits>

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace hz;
using base::Json;

namespace {

// Runs a table of lambdas, each of which puts an over-deep text where one reader looks, calls that
// reader and returns whether it came back with its own sign of damage: an empty optional, an empty
// list, an exception or a skipped row. The cases share the fixture's temporary directory,
// preferences and lane, so each keeps to its own file names and keys. A reader that did recurse
// would bring down the whole test process instead of failing its case.
constexpr int kDepth = 100000;

// `before` + 100,000 opening brackets + their closing ones + `after`.
QByteArray nested(const QByteArray& before, const QByteArray& after = {}) {
  // The brackets balance, so with a before and after that fit around them the text is well-formed
  // JSON: a refusal then comes from the depth, not from a syntax error. nested("[", "]") is an
  // array 100,001 levels deep.
  return before + QByteArray(kDepth, '[') + QByteArray(kDepth, ']') + after;
}

// Makes the parent directories, so a case can name a path in a folder that does not exist yet. A
// failed open or short write gives false, which the cases return as their own result, so a broken
// set-up cannot pass as a refusal. The file is closed on return, before the reader opens it.
bool write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The future's end, with the window's events running meanwhile (the stores finish there).
template <typename T>
T wait(QFuture<T> future) {
  EXPECT_TRUE(test::waitUntil([&] { return future.isFinished(); }, 60000));
  // A QFuture<void> has nothing to hand back, so the branch is dropped at compile time for it.
  if constexpr (!std::is_void_v<T>) return future.result();
}

// Counts the rows that get through and ignores their cells; the snapshot case needs only the
// number.
class CountingSink : public review::SnapshotRowSink {
 public:
  void row(int, const std::vector<review::SnapshotCell>&, size_t) override { ++rows; }
  int rows = 0;
};

// dir is declared first: prefs takes its path from it when constructed, and is destroyed before
// the directory is removed.
class StoredJsonDepth : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
  base::Lane lane{QStringLiteral("files"), 1};
  QString path(const QString& name) const { return dir.filePath(name); }
};

}  // namespace

TEST_F(StoredJsonDepth, EveryReaderOfFilesAndSnapshotsTakesADeepTextForDamaged) {
  struct Case {
    const char* reader;
    // Puts the deep text where the reader reads and reads it; true when the reader took it
    // for damaged, or left the deep part out.
    std::function<bool()> read;
  };
  // The lambdas capture by reference and run in the loop below, while the fixture they use is
  // alive.
  const std::vector<Case> cases = {
      {"PDF annotations, current and older layout",
       [&] {
         pdf::PdfScrollAnnotationStore store(lane, path("annotations"), &prefs);
         const QString key = QStringLiteral("a.pdf");
         // Stays true only if both layouts are refused. The second text has no version and hides
         // the depth in another field; it overwrites the first in the same file.
         bool refused = true;
         for (const QByteArray& text : {nested(R"({"version":2,"masks":[{"id":"m","x":)", "}]}"),
                                        nested(R"({"masks":[{"id":"m","x":0,"note":)", "}]}")}) {
           if (!write(store.filePath(key), text)) return false;
           refused = refused && !store.load(key).map;
         }
         return refused;
       }},
      {"PDF annotations kept in the preferences by older versions",
       [&] {
         // Nothing is written under annotations2, so the only copy of b.pdf's annotations is the
         // one under the older preferences key.
         pdf::PdfScrollAnnotationStore store(lane, path("annotations2"), &prefs);
         prefs.setString(pdf::PdfScrollAnnotationStore::legacyPrefsKey(QStringLiteral("b.pdf")),
                         QString::fromLatin1(nested(R"({"strokes":[{"points":)", "}]}")));
         return !store.load(QStringLiteral("b.pdf")).map;
       }},
      {"the page editor's annotation files",
       [&] {
         pdf::PdfPageEditorStore store(lane, path("valuable"), nullptr);
         if (!write(store.filePath(QStringLiteral("item")), nested(R"({"itemId":"item","strokes":)", "}"))) return false;
         const Json loaded = store.load(QStringLiteral("item"));
         // This reader answers with an object even for a damaged file, so the sign is strokes
         // being absent or empty: the null default also counts as empty. value() needs an object,
         // hence the check before it.
         return loaded.is_object() && loaded.value("strokes", Json()).empty();
       }},
      {"a map's undo history",
       [&] {
         mindmap::MindMapHistoryStore store(lane, path("history"), nullptr);
         const auto key = mindmap::MindMapHistoryKey::forFile(QStringLiteral("u1"), path("m.qmind"));
         if (!write(store.filePath(key), nested(R"({"stack":)", "}"))) return false;
         return !wait(store.load(key)).has_value();
       }},
      {"the automations' run records",
       [&] {
         automation::WorkflowRunStore store(path("runs/automation_runs.json"), [] { return qint64(1); });
         // The deep value is the array's only entry, so no good record could be left to load.
         if (!write(path("runs/automation_runs.json"), nested("[", "]"))) return false;
         wait(store.load());
         return store.records().empty();
       }},
      {"the heart and lung sound packs",
       [&] {
         trainers::SoundBankService::Options o;
         o.packs.extensionsRoot = path("extensions");
         o.packs.installRevision = [] { return 1; };
         o.appSupportDir = path("support");
         trainers::SoundBankService bank(trainers::SoundBankSpec::heartSounds(), prefs, o);
         // The path comes from the bank's own spec, so the bank is built before its file is
         // written; loadCatalog is called after that.
         if (!write(QDir(o.packs.extensionsRoot).filePath(bank.spec().packId + "/" + bank.spec().dataFile),
                    nested(R"({"systems":[{"systemKey":"x","topics":)", "}]}")))
           return false;
         return bank.loadCatalog().empty();
       }},
      {"the blood-gas pack",
       [&] {
         trainers::AbgTrainingService::Options o;
         o.packs.extensionsRoot = path("extensions");
         o.packs.installRevision = [] { return 1; };
         if (!write(QDir(o.packs.extensionsRoot).filePath(trainers::kAbgPackId + "/" + trainers::kAbgDataFile),
                    nested(R"({"questions":[{"id":"q","options":)", "}]}")))
           return false;
         return trainers::AbgTrainingService(prefs, o).loadQuestions().empty();
       }},
      {"the symptom entries",
       [&] {
         trainers::SymptomKnowledgeService::Options o;
         o.dataFile = path("symptoms.json");
         if (!write(o.dataFile, nested(R"({"items":[{"id":"s","aliases":)", "}]}"))) return false;
         trainers::SymptomKnowledgeService service(prefs, o);
         return service.loadSymptoms().empty();
       }},
      {"the NeuroLab practice bank",
       [&] {
         neurolab::NeuroLabService service(prefs, path("neurolab"));
         if (!write(QDir(service.pluginDir()).filePath(QStringLiteral("neurolab_quiz.json")),
                    nested(R"({"questions":[{"id":"n","options":)", "}]}")))
           return false;
         // What loadQuiz returns is not looked at; the question is whether anything entered the
         // bank.
         service.loadQuiz(1);
         return service.bank().allQuestions().empty();
       }},
      {"a picture bank's catalog",
       [&] {
         // Here the exception is the pass. Returning normally gives false, and an exception of
         // another type would leave the lambda and fail the test.
         try {
           banks::readCatalogJson(banks::BankKind::Atlas, nested(R"({"systems":[{"systemKey":"x","topics":)", "}]}"));
         } catch (const banks::BankReadError&) {
           return true;
         }
         return false;
       }},
      {"a media pack's size table",
       [&] {
         try {
           banks::parseSizeTable(nested(R"({"atlas":)", "}"), banks::BankKind::Atlas);
         } catch (const std::runtime_error&) {
           return true;
         }
         return false;
       }},
      {"the user's own bank items",
       [&] {
         for (const banks::BankKind kind : {banks::BankKind::Atlas, banks::BankKind::Ecg, banks::BankKind::Pathology}) {
           const banks::BankTraits& t = banks::traitsOf(kind);
           // The kinds store their items in two ways, and the text follows suit: one string
           // holding the whole array, or a string list whose single entry is one item with the
           // depth in its options.
           if (t.userItemsAsOneString) prefs.setString(t.userItemsKey, QString::fromLatin1(nested("[", "]")));
           else prefs.setStringList(t.userItemsKey, {QString::fromLatin1(nested(R"({"id":"u","options":)", "}"))});
           banks::UserItemStore store(kind, prefs, path("user_items"), [] { return qint64(1); });
           if (!store.loadItems().empty()) return false;
         }
         return true;
       }},
      {"an installed version's bundle record",
       [&] {
         // The id is readable and only extra is deep, yet the record has to be refused as a whole.
         if (!write(path("versions/1.0.0+1/bundle.json"), nested(R"({"id":"hengzhice","extra":)", "}"))) return false;
         return !platform::PackageInfo::readBundle(path("versions/1.0.0+1"));
       }},
      {"the review plan's shipped content",
       [&] {
         if (!write(path("review.json"), nested(R"({"subjects":)", "}"))) return false;
         const auto content = review::OfficialContent::fromFile(path("review.json"));
         // Unlike most cases, a null result would fail here: the content object must exist and
         // simply have no entries.
         return content && content->entries(QStringLiteral("内科学"), QStringLiteral("vok")).empty();
       }},
      {"the materials' notes catalog",
       [&] {
         try {
           return materials::parseNotesCatalog(nested(R"({"categories":)", "}"), true).empty();
         } catch (const std::runtime_error&) {
           return true;  // its way of saying the catalog is damaged
         }
       }},
      {"a notebook's chunk index",
       [&] {
         assistant::ChunkIndex index([&](const QString&) { return path("notebook"); });
         if (!write(index.filePath(QStringLiteral("nb")), nested(R"({"sources":)", "}"))) return false;
         return index.chunks(QStringLiteral("nb")).empty();
       }},
      {"the mnemonic library",
       [&] {
         if (!write(path("mnemonics.json"), nested(R"({"libraries":)", "}"))) return false;
         mindmap::QeltMnemonicService service(prefs, [] { return QStringLiteral("u1"); }, path("support"), path("mnemonics.json"));
         return service.builtInMnemonics().empty();
       }},
      {"a note's record and its parts",
       [&] {
         notes::StoredNote note;
         note.recordText = nested(R"({"bookTitle":"b","ravel":)", "}");
         // The part is itself a shallow value, one string whose text is deep, so the depth is met
         // only when a reader decodes that string. Both readers of it must come back empty-handed.
         const Json part = Json(nested("").toStdString());
         return !note.record() && notes::decodedPart(part).is_null() &&
                flashcards::cardsFromMindMap(part, QStringLiteral("b"), base::Timestamp::now()).empty();
       }},
      {"a map's text",
       [&] {
         const mindmap::detail::ParsedMapText read =
             mindmap::detail::parseMapText(nested(R"({"rootNode":{"id":"r","text":"根","extension":)", "}}"), false);
         // The node's id and text are fine and the depth sits in its extension, so an error
         // reported at either level counts.
         return read.top.documentError.has_value() || read.top.nodeError.has_value();
       }},
      {"an editor's recovery draft",
       [&] {
         notes::DocumentRecoveryService recovery(path("recovery"), [] { return QStringLiteral("u1"); }, [] {
           return static_cast<seams::MindMapBackupSeam*>(nullptr);
         });
         if (!write(recovery.snapshotPath(QStringLiteral("s1")), nested(R"({"sessionId":"s1","content":"x","extra":)", "}")))
           return false;
         return !test::awaitTask(recovery.checkRecoverySnapshot(QStringLiteral("s1"))).has_value();
       }},
      {"a .qmind file",
       [&] {
         const QString text = QString::fromLatin1(nested(R"({"format":"qmind","mindMap":)", "}"));
         // The text must not be taken for a backup, and the export has to hand it back unchanged
         // instead of parsing and rewriting it.
         return !shell::isBackupWrapper(text) && mindmap::MindMapExportService::generateJsonString(text) == text;
       }},
      {"the cards', questions' and review snapshots",
       [&] {
         CountingSink sink;
         int refused = 0;
         // Rows are judged one at a time: card c holds the deep value and is refused, card d after
         // it still reaches the sink, so the read succeeds with rows 1 and refused 1.
         const bool read = review::readSnapshotRows(nested(R"({"cards":[{"id":"c","deep":)", R"(},{"id":"d"}]})"), {"cards"}, sink,
                                                    &refused);
         return read && sink.rows == 1 && refused == 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    // EXPECT lets the remaining readers run after a failure, and the trace names the one that
    // failed.
    EXPECT_TRUE(c.read());
  }
}
