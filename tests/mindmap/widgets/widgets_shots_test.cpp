// Screenshots of the floating text toolbar, the colour drop-down and the node property
// panel in light and dark, for looking at them: skipped unless HZ_SHOT_DIR names a folder.
#include "kit/kit_test_host.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "kit/ui/color_dropdown.h"
#include "kit/ui/context_menu.h"
#include "mindmap/widgets/mind_map_floating_text_toolbar.h"
#include "mindmap/widgets/node_property_panel.h"
#include "kit/ui/ribbon_toolbar_button.h"
#include "platform/preference_store.h"

#include <QDir>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::mindmap;

namespace {

// Waiting runs the event loop, so pending layout, painting and timed transitions can proceed
// before the picture is taken. A failed write ends only this helper, and the test goes on to its
// next picture.
void save(QWidget& w, const QString& dir, const QString& name) {
  QTest::qWait(350);
  const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
  ASSERT_TRUE(w.grab().save(path)) << path.toStdString();
}

TEST(WidgetShots, ToolbarColourDropdownAndPanel) {
  const QString dir = qEnvironmentVariable("HZ_SHOT_DIR");
  // The skip returns from the test at once, before a folder, store or window has been made.
  if (dir.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  QDir().mkpath(dir);
  QTemporaryDir tmp;
  platform::PreferenceStore store(tmp.filePath(QStringLiteral("p.sqlite")));
  MindMapPreferencesService prefs(store);
  // Added before the loop so that the pictures of both themes have the same recent colours to
  // show. The reset at the end keeps them from later tests in the same process.
  hz::kit::RecentCustomColors::add(&store, 0xFF2E86AB);
  hz::kit::RecentCustomColors::add(&store, 0xFFE76F51);
  for (bool dark : {false, true}) {
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    // A new host for each theme. It is the parent of the widgets made below, so they go with it at
    // the end of the pass.
    kit::test::Host host(dark, QSize(1000, 760));
    RavelNode node(QStringLiteral("n1"), QStringLiteral("心力衰竭的**代偿机制**"));
    node.fontSize = 16;
    node.qeltCustomWidth = 321.4;
    RavelNode other(QStringLiteral("n2"), QStringLiteral("临床表现"));
    richtext::MarkdownColorTextEditingController controller(node.text);
    // Offsets leave out the ** marks: 心力衰竭的 takes 0 to 5, so {5, 9} selects exactly the bold 代偿机制.
    controller.setSelection(richtext::TextSelection{5, 9});

    FloatingTextToolbarParams tp;
    tp.nodeId = node.id;
    const auto find = [&node, &other](const QString& id) -> RavelNode* {
      return id == node.id ? &node : id == other.id ? &other : nullptr;
    };
    tp.findNode = find;
    tp.controller = &controller;
    // Does nothing, but has to be set: the toolbar hides its numbering button when this callback
    // is missing.
    tp.onNumbering = [](const QString&) {};
    tp.preferences = &prefs;
    tp.prefs = &store;
    auto* bar = new MindMapFloatingTextToolbar(tp, &host);
    bar->move(24, 24);
    bar->show();
    // The first toolbar already has its own params, so this affects only the second one, which is
    // placed 16 pixels to the right of the first to show the collapsed form beside it.
    tp.isCollapsed = true;
    auto* badge = new MindMapFloatingTextToolbar(tp, &host);
    badge->move(24 + bar->width() + 16, 24);
    badge->show();

    NodePropertyPanelParams pp;
    pp.nodeId = node.id;
    pp.selectedIds = {node.id, other.id};
    pp.findNode = find;
    pp.nodeTextController = &controller;
    pp.preferences = &prefs;
    pp.prefs = &store;
    auto* panel = new NodePropertyPanel(pp, &host);
    panel->setGeometry(1000 - 300, 0, 300, 760);
    panel->show();

    auto* ribbon = new QWidget(&host);
    auto* row = new QHBoxLayout(ribbon);
    // Four variants side by side: plain, selected, with a drop-down part, and one without onTap.
    for (int i = 0; i < 4; ++i) {
      hz::kit::RibbonButtonSpec s;
      s.icon = i == 0 ? hz::kit::Glyph(hz::kit::glyphs::bold) : (i == 1 ? hz::kit::Glyph(hz::kit::glyphs::painter) : hz::kit::Glyph(hz::kit::glyphs::numbering));
      s.label = QStringList{QStringLiteral("加粗"), QStringLiteral("格式刷"), QStringLiteral("编号"), QStringLiteral("停用")}[i];
      if (i != 3) s.onTap = [] {};
      s.isSelected = i == 1;
      s.hasDropdown = i == 2;
      if (i == 2) s.onDropdownTap = [] {};
      row->addWidget(new hz::kit::RibbonToolbarButton(s, ribbon));
    }
    ribbon->move(24, 140);
    ribbon->adjustSize();
    ribbon->show();
    save(host, dir, QStringLiteral("toolbar_panel_") + theme);

    auto* colors = bar->openColorDropdown(false);
    ASSERT_TRUE(kit::test::routeOpen(colors));
    save(host, dir, QStringLiteral("color_palette_") + theme);
    colors->showCustomView();
    save(host, dir, QStringLiteral("color_custom_hsb_") + theme);
    colors->setColorMode(QStringLiteral("RGB"));
    save(host, dir, QStringLiteral("color_custom_rgb_") + theme);
    colors->close();
    // Gives the drop-down time to go away, so it isn't still in the picture of the menu.
    QTest::qWait(300);

    QList<hz::kit::ContextMenuItem> items;
    for (const char* l : {"复制", "剪切", "粘贴"}) {
      hz::kit::ContextMenuItem m;
      m.label = QString::fromUtf8(l);
      m.shortcut = QStringLiteral("⌘ X");
      items << m;
    }
    items << hz::kit::ContextMenuItem::divider();
    hz::kit::ContextMenuItem sub;
    sub.label = QStringLiteral("编号");
    // Reuses the first two entries, 复制 and 剪切, as the submenu. The list is copied, so adding sub
    // to items afterwards doesn't nest it in itself.
    sub.submenu = items.mid(0, 2);
    items << sub;
    hz::kit::ContextMenuItem del;
    del.label = QStringLiteral("删除主题");
    del.isDestructive = true;
    items << del;
    hz::kit::ContextMenuItem off;
    off.label = QStringLiteral("不可用");
    off.enabled = false;
    items << off;
    auto* menu = hz::kit::showContextMenu(&host, items, host.mapToGlobal(QPoint(300, 300)));
    ASSERT_TRUE(kit::test::routeOpen(menu));
    // The divider counts as an entry: three actions take 0 to 2 and the divider 3, so 4 is the
    // entry with the submenu. Inserting an item before it means changing this index.
    menu->hoverEntry(0, 4);
    save(host, dir, QStringLiteral("context_menu_") + theme);
    menu->close();
    QTest::qWait(300);
  }
  hz::kit::RecentCustomColors::resetForTests();
}

}  // namespace
