#include "audit_entries.h"

#include "audited_window.h"

#include "banks/core/bank_catalog_view.h"
#include "banks/core/bank_library.h"
#include "banks/ui/banks_ui.h"
#include "base/json.h"
#include "trainers/area/trainers_area.h"
#include "trainers/ui/trainers_ui.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "seams/core/shell_pages.h"
#include "kit/ui/glass_route.h"
#include "shell/ui/home_page.h"
#include "support/test_env.h"

#include <QHash>
#include <QPointer>
#include <QSet>

namespace hz::audit {

using base::Json;

namespace {

// The first questions of a sound bank or a picture bank, as their players take them.
template <class Bank>
Json soundQuestions(engine::Engine& e) {
  Json ids = Json::array();
  for (const auto& system : e.get<Bank>().loadCatalog())
    for (const auto& topic : system.topics)
      for (const auto& q : topic.questions)
        if (ids.size() < 3) ids.push_back(base::toStd(q.id));
  return Json{{"title", "听诊练习"}, {"questionIds", ids}};
}

Json bankQuestions(engine::Engine& e) {
  banks::PlayerRequest r;
  r.kind = banks::BankKind::Ecg;
  r.title = QStringLiteral("心电图练习");
  if (auto catalog = e.get<banks::BankLibrary>().service(r.kind).loadCatalog())
    for (const auto& system : catalog->systems)
      for (const auto& topic : system.topics)
        for (const auto& q : topic.questions)
          if (r.questionIds.size() < 3) r.questionIds << q.id;
  return r.toJson();
}

// The arguments of pages that show one item of the sample data.
Json argsOf(engine::Engine& e, const QString& page) {
  if (page == QLatin1String(trainers::kHeartSoundQuizPage)) return soundQuestions<trainers::HeartSoundService>(e);
  if (page == QLatin1String(trainers::kLungSoundQuizPage)) return soundQuestions<trainers::LungSoundService>(e);
  if (page == banks::kPlayerPage) return bankQuestions(e);
  const std::string book = base::toStd(kSampleBook), node = base::toStd(kSampleNode);
  static const QHash<QString, Json> kArgs = {
      {seams::pages::kFolderDetail, Json{{"bookTitle", book}}},
      {seams::pages::kReviewSubjectList, Json{{"kind", "flashcard"}}},
      {seams::pages::kQuizSheet, Json{{"bookTitle", book}, {"chapterTitle", ""}, {"nodeTitle", node}}},
      {seams::pages::kFlashcardReview, Json{{"bookTitle", book}, {"chapterTitle", ""}, {"nodeTitle", node}}},
      {seams::pages::kVokReview, Json{{"bookTitle", book}}},
      {seams::pages::kFlashcardDocEditor, Json{{"category", "内科学"}}},
  };
  return kArgs.value(page, Json::object());
}

// The home frame's tabs by the page names their areas register.
const QHash<QString, int>& tabs() {
  static const QHash<QString, int> kTabs = {
      {engine::ui::pages::kLearningTab, 0}, {engine::ui::pages::kReviewTab, 1}, {engine::ui::pages::kWorkspaceTab, 2},
      {engine::ui::pages::kAssistantTab, 3}, {engine::ui::pages::kPersonalTab, 4},
  };
  return kTabs;
}

// Pages the audit opens in another way, and why.
const QHash<QString, QString>& openedElsewhere() {
  static const QHash<QString, QString> kElsewhere = {
      {engine::ui::pages::kHome, QStringLiteral("the home frame: each tab is an entry")},
      {engine::ui::pages::kSubWindowMindMap, QStringLiteral("the mind-map window's own audit")},
  };
  return kElsewhere;
}

// Closes the dialogs a page left open.
void closeRoutes(QWidget* anyWidget) {
  if (!anyWidget) return;
  for (kit::GlassRoute* route : kit::GlassRoute::routesOf(anyWidget)) route->close();
  hz::test::waitUntil([anyWidget] { return kit::GlassRoute::routesOf(anyWidget).isEmpty(); }, 3000);
}

Opened pushPage(AuditedWindow& w, const QString& name) {
  std::unique_ptr<QWidget> page = w.ui().createPage(name, argsOf(w.engine(), name));
  if (!page) return {false, QStringLiteral("its factory made no page"), {}};
  QPointer<QWidget> p = page.get();
  QPointer<engine::ui::Navigator> nav = w.root().navigator();
  nav->push(std::move(page));
  QPointer<QWidget> home = w.home();
  return {true, {}, [p, nav, home] {
            closeRoutes(nav);
            if (!nav) return;
            if (p && nav->top() == p) nav->pop();
            // What the page left above the home frame (a page it opened, one that replaced it).
            while (nav->count() > 1) {
              QWidget* top = nav->widget(nav->count() - 1);
              if (top == home) break;
              nav->removeWidget(top);
              top->deleteLater();
            }
            if (home) nav->setCurrentWidget(home);
          },
          [p, nav] { return p && nav && nav->top() == p && p->isVisible(); }};
}

Opened showTab(AuditedWindow& w, int index) {
  auto* home = qobject_cast<shell::HomePage*>(w.home());
  if (!home) return {false, QStringLiteral("no home frame"), {}};
  home->switchToTab(index);
  return {true, {}, [home] { closeRoutes(home); }};
}

}  // namespace

std::vector<Entry> auditEntries(AuditedWindow& window) {
  std::vector<Entry> out;
  QSet<QString> settings;
  for (const auto& s : window.ui().settingsPages().all()) settings.insert(s.id);
  for (const QString& name : window.ui().pageNames()) {
    if (openedElsewhere().contains(name)) continue;
    if (tabs().contains(name)) {
      const int index = tabs().value(name);
      out.push_back({QStringLiteral("tab"), name, [index](AuditedWindow& w) { return showTab(w, index); }});
      continue;
    }
    out.push_back({settings.contains(name) ? QStringLiteral("settings") : QStringLiteral("page"), name,
                   [name](AuditedWindow& w) { return pushPage(w, name); }});
  }
  return out;
}

QStringList missingFromAudit(AuditedWindow& window, const std::vector<Entry>& entries) {
  QSet<QString> named;
  for (const Entry& e : entries) named.insert(e.name);
  QStringList missing;
  QStringList registered = window.ui().pageNames();
  for (const auto& s : window.ui().settingsPages().all()) registered << s.id;
  for (const QString& name : registered)
    if (!named.contains(name) && !openedElsewhere().contains(name) && !missing.contains(name)) missing << name;
  return missing;
}

}  // namespace hz::audit
