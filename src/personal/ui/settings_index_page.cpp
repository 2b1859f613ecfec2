/*
 * Fills a page with one row per entry of the window's general settings category and opens the
 * chosen entry on top of it. The entry's id becomes the row's object name, which lets rowFor find
 * the row by a child search, and a tap and a direct call both end in open.
 */
#include "personal/ui/settings_index_page.h"

#include "engine/ui/window_ui.h"
#include "kit/ui/settings_rows.h"
#include "personal/ui/settings_scaffold.h"
#include "seams/core/not_available.h"

#include <QVBoxLayout>

namespace hz::personal {

SettingsIndexPage::SettingsIndexPage(engine::ui::WindowUi& ui, QWidget* parent) : QWidget(parent), ui_(ui) {
  setObjectName(QStringLiteral("SettingsIndexPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new SettingsScaffold(QStringLiteral("设置"), this);
  outer->addWidget(frame);
  auto* group = new kit::SettingsGroup(frame->columnWidget());
  for (const engine::ui::SettingsPageEntry& entry : ui_.settingsPages().inCategory(engine::ui::settings_categories::kGeneral)) {
    kit::SettingsRow* row = group->addRow(entry.title);
    row->setObjectName(entry.id);
    row->setChevron(true);
    // The action runs long after this loop, so it captures its own copy of the id and not the
    // loop's reference.
    const QString id = entry.id;
    row->setAction([this, id] { open(id); });
  }
  frame->column()->addWidget(group);
  frame->column()->addStretch(1);
}

kit::SettingsRow* SettingsIndexPage::rowFor(const QString& pageId) const { return findChild<kit::SettingsRow*>(pageId); }

QStringList SettingsIndexPage::titles() const {
  QStringList out;
  for (kit::SettingsRow* row : findChildren<kit::SettingsRow*>()) out << row->title();
  return out;
}

void SettingsIndexPage::open(const QString& pageId) {
  std::unique_ptr<QWidget> page = ui_.createPage(pageId);
  // When no page comes back, a toast names the entry's title, or the raw id if the list has no
  // such entry.
  if (!page) {
    const engine::ui::SettingsPageEntry* entry = ui_.settingsPages().find(pageId);
    ui_.showToast(seams::notAvailableYet(entry ? entry->title : pageId));
    return;
  }
  ui_.pushNear(this, std::move(page));
}

}  // namespace hz::personal
