// The mind-map window composed as the application composes it, with its editor page: the
// docked panel's save-as page on a narrow window, and the chrome around the canvas.
#include "composed_window.h"

#include "base/json.h"
#include "channel/method_channel.h"
#include "engine/ui/root_application.h"
#include "mindmap/chrome_ui/compact_dock.h"
#include "mindmap/editor_page/map_compact_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/host/mind_map_save_panel.h"

#include <QAbstractButton>
#include <QCborMap>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using hz::test::waitUntil;

namespace {

const char* const kAnnotatedMap =
    R"({"rootNode":{"id":"r","text":"心力衰竭","qeltAnnotations":[{"id":"a1","type":"vok","content":"联想"}],)"
    R"("children":[{"id":"c","text":"利尿剂","qeltAnnotations":[{"id":"a2","type":"tesk","content":"要点"}],)"
    R"("children":[{"id":"g","text":"呋塞米"}]}]},)"
    R"("floatingNodes":[{"id":"f","text":"浮动主题","qeltAnnotations":[{"id":"a3","type":"kivrel","content":"发散"}]}]})";

// A mind-map window showing `content`: its root over the window's engine, its editor page.
struct MapWindow {
  hz::test::ComposedAppWindow w;
  std::unique_ptr<QWidget> root;  // as the host shows a mind-map window
  hz::mindmap::RavelMindMapEditor* editor = nullptr;

  MapWindow(hz::engine::Process& process, const QString& content)
      : w(process, {QStringLiteral("multi_window"), QStringLiteral("3"),
                    hz::base::dumpJsonText(hz::base::Json{{"type", "mind_map"},
                                                          {"title", "心力衰竭"},
                                                          {"contentJson", hz::base::toStd(content)}})}) {}
  bool open(QSize size) {
    if (!w.start()) return false;
    root = std::make_unique<hz::engine::ui::SubWindowRoot>(w.e(), *w.ui);
    root->resize(size);
    root->show();
    if (!QTest::qWaitForWindowExposed(root.get())) return false;
    if (!waitUntil([&] { return (editor = root->findChild<hz::mindmap::RavelMindMapEditor*>()) != nullptr; }, 10000)) return false;
    return waitUntil([&] { return editor->isVisible() && !editor->isReadOnly(); });
  }
  ~MapWindow() { root.reset(); }
};

}  // namespace

// The docked panel's 另存为 leads to its save-as page; choosing the structure alone writes
// every topic of the root's tree without its study annotations, floating topics with theirs.
TEST(MapWindowChrome, TheDockedPanelsSaveAsPageWritesTheStructureAlone) {
  hz::test::ClosedBackend backend;
  hz::test::ComposedProcess process;
  MapWindow window(*process.process, QString::fromUtf8(kAnnotatedMap));
  const QString path = process.dir.filePath(QStringLiteral("心力衰竭.qmind"));
  // The host's save panel answers with the file the user chose.
  hz::channel::MethodChannel(window.w.host(), hz::mindmap::kDesktopSavePanelChannel)
      .setMethodCallHandler([path](const hz::channel::MethodCall&, hz::channel::MethodReply reply) {
        reply(hz::channel::MethodResult::success(
            QCborMap{{QStringLiteral("path"), path}, {QStringLiteral("format"), QStringLiteral("qmind")}}));
      });
  ASSERT_TRUE(window.open(QSize(520, 820)));
  hz::mindmap::MindMapCompactChrome* dock = window.editor->compact().chrome();
  ASSERT_NE(dock, nullptr);
  ASSERT_TRUE(waitUntil([&] { return dock->isVisible(); })) << "a narrow window has the docked panel";

  ASSERT_NE(dock->toolbarButton(QStringLiteral("布局")), nullptr);
  dock->toolbarButton(QStringLiteral("布局"))->click();
  ASSERT_NE(dock->panelTabButton(QStringLiteral("文件")), nullptr);
  dock->panelTabButton(QStringLiteral("文件"))->click();
  ASSERT_NE(dock->panelButton(QStringLiteral("另存为")), nullptr);
  dock->panelButton(QStringLiteral("另存为"))->click();
  ASSERT_EQ(dock->saveAsOptions().size(), 2);
  auto* save = dock->panel()->findChild<QAbstractButton*>(QStringLiteral("CompactSaveAsButton"));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->text(), QStringLiteral("另存为完整工程 (.qmind)")) << "all study content is kept unless chosen otherwise";
  EXPECT_EQ(dock->saveAsOptions()[0]->accessibleName(), QStringLiteral("包含所有智能学习内容（推荐）"));
  dock->saveAsOptions()[1]->click();
  ASSERT_TRUE(waitUntil([&] {
    auto* b = dock->panel()->findChild<QAbstractButton*>(QStringLiteral("CompactSaveAsButton"));
    return b && b->isVisible() && b->text() == QStringLiteral("另存为纯导图工程 (.qmind)");
  }));
  dock->panel()->findChild<QAbstractButton*>(QStringLiteral("CompactSaveAsButton"))->click();
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); }, 10000));
  ASSERT_TRUE(waitUntil([&] { return window.w.toasts.contains(QStringLiteral("已成功存储: 心力衰竭.qmind")); }))
      << window.w.toasts.join(QStringLiteral(" | ")).toStdString();

  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const hz::base::Json file = hz::base::Json::parse(written.readAll().toStdString());
  const hz::base::Json& map = file["mindMap"];
  EXPECT_EQ(map["rootNode"]["qeltAnnotations"], hz::base::Json::array());
  EXPECT_EQ(map["rootNode"]["children"][0]["qeltAnnotations"], hz::base::Json::array());
  EXPECT_EQ(map["rootNode"]["children"][0]["children"][0]["qeltAnnotations"], hz::base::Json::array());
  EXPECT_EQ(map["rootNode"]["children"][0]["children"][0]["text"], "呋塞米");
  ASSERT_EQ(map["floatingNodes"][0]["qeltAnnotations"].size(), 1u) << "floating topics keep their annotations";
  EXPECT_EQ(map["floatingNodes"][0]["qeltAnnotations"][0]["content"], "发散");
  // The map itself keeps everything.
  EXPECT_EQ(window.editor->document().rootNode.qeltAnnotations.size(), 1u);

  // The page's back link leads to the file tab's sections again.
  QAbstractButton* back = nullptr;
  for (auto* b : dock->panel()->findChildren<QAbstractButton*>())
    if (b->accessibleName() == QStringLiteral("返回") && b->isVisible()) back = b;
  ASSERT_NE(back, nullptr);
  back->click();
  ASSERT_TRUE(waitUntil([&] { return dock->saveAsOptions().isEmpty() && dock->panelButton(QStringLiteral("另存为")); }));
}
