// The area's wiring: the sources, the notebook passages and the studio's text work together
// over the real notebook store of an engine.
#include "assistant/area/assistant_area.h"
#include "assistant/notebooks/notebook_store.h"
#include "assistant/retrieval/retrieval.h"
#include "assistant/sources/notebook_sources.h"
#include "assistant/sources/studio_content.h"
#include "engine/engine.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace hz::assistant {
namespace {

using hz::test::awaitTask;

// Takes the services from the engine, so it fails if registerCore connects them to different
// stores or folders, which tests that build their own dependencies cannot notice.
TEST(SourcesWiring, AnIngestedTextIsFoundAndGatheredThroughTheEngine) {
  hz::test::NotesFixture f;
  // Registration has to come before the first get<>() below.
  registerCore(f.engine());
  auto& store = f.engine().get<NotebookStore>();
  const Notebook notebook = awaitTask(store.createNotebook(QStringLiteral("内科学"), std::nullopt));
  QStringList asked;
  // Consent is not stored in this engine, so the question must reach the callback, whose yes lets
  // the ingestion go on.
  const auto item = awaitTask(f.engine().get<NotebookSources>().ingestText(
      [&asked](QString action) -> base::Task<bool> {
        asked << action;
        co_return true;
      },
      notebook.id, QStringLiteral("肝硬化的并发症包括腹水"), QStringLiteral("肝病")));
  ASSERT_TRUE(item);
  EXPECT_EQ(asked, QStringList{QStringLiteral("上传并解析笔记")});
  EXPECT_EQ(QFileInfo(*item->localPath).absolutePath(), store.localFolder(notebook.id));

  const SourceChunks found =
      awaitTask(f.engine().get<NotebookRetrieval>().queryNotebookChunks(QStringLiteral("肝硬化"), notebook.id, {}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].sourceTitle, QStringLiteral("肝病"));

  // Loaded anew because the notebook returned by createNotebook dates from before the ingestion
  // and has no sources.
  const std::vector<Notebook> list = awaitTask(store.loadNotebooks());
  ASSERT_EQ(list.size(), 1u);
  ASSERT_EQ(list[0].sources.size(), 1u);
  // The limit of 1 << 30 characters is far beyond this text, so nothing is cut.
  EXPECT_EQ(awaitTask(f.engine().get<StudioContent>().extractNotebookContent(list[0], 1 << 30)),
            QStringLiteral("=== 资料：肝病 ===\n肝硬化的并发症包括腹水"));
}

}  // namespace
}  // namespace hz::assistant
