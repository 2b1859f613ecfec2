// States the page audit drives pages into, over the sample data, as a student's clicks would:
// NeuroLab's localizer verdicts, the eye-movement banner, a practice run answered right and
// wrong, the automation canvas with its block library and its templates open.
#include "audit_states.h"

#include "audit_dialogs.h"

#include "audited_window.h"

#include "automation/canvas/automation_canvas_page.h"
#include "kit/ui/glass_route.h"
#include "neurolab/core/eye_rules.h"
#include "neurolab/ui/neurolab_page.h"
#include "neurolab/ui/practice_pages.h"
#include "neurolab/ui/pupil_tab.h"
#include "neurolab/ui/tabs.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

namespace hz::audit {

namespace {

// Scrolls every scroll area around `w` so that it is in view.
void reveal(QWidget* w) {
  if (!w) return;
  // What was just shown has its place once the layouts waiting for it have run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QWidget* inner = w;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      area->ensureWidgetVisible(inner, 20, 20);
      inner = area;
    }
}

// The label of `root` that shows `text`.
QLabel* labelShowing(QWidget* root, const QString& text) {
  for (QLabel* l : root->findChildren<QLabel*>())
    if (!text.isEmpty() && l->text() == text) return l;
  return nullptr;
}

// A state of a page from the page registry: the page is pushed, then `drive` brings it into the
// state and says what went wrong, if anything. Closing takes away every page pushed over home.
template <class Page>
Entry pageState(const QString& name, const QString& pageName, std::function<QString(AuditedWindow&, Page*)> drive) {
  return {QStringLiteral("state"), name, [=](AuditedWindow& w) -> Opened {
            const PushedPage pushed = pushRegistryPage(w, pageName, base::Json::object());
            auto* page = qobject_cast<Page*>(pushed.page);
            if (!page) {
              pushed.close();
              return {false, pageName + QStringLiteral(" made no page of its kind"), {}};
            }
            const auto close = pushed.close;
            const QString failed = drive(w, page);
            if (!failed.isEmpty()) {
              close();
              return {false, failed, {}};
            }
            return {true, {}, close};
          }};
}

using neurolab::ui::NeuroLabPage;

constexpr int kPupilTab = 2;
constexpr int kLocalizerTab = 4;

}  // namespace

std::vector<Entry> stateEntries(AuditedWindow&) {
  std::vector<Entry> out;
  const QString lab = QStringLiteral("neurolab_main");

  // The localizer's verdict, right and wrong, on the case with its visual fields.
  for (const bool right : {true, false})
    out.push_back(pageState<NeuroLabPage>(
        right ? QStringLiteral("neurolab_localizer_right") : QStringLiteral("neurolab_localizer_wrong"), lab,
        [right](AuditedWindow&, NeuroLabPage* p) -> QString {
          p->setCurrentTab(kLocalizerTab);
          auto* tab = qobject_cast<neurolab::ui::LocalizerTab*>(p->tabPage(kLocalizerTab));
          if (!tab) return QStringLiteral("no localizer tab");
          for (int i = 0; i < 4; ++i) tab->goForward();
          tab->choose(0, QStringLiteral("中枢"));
          tab->choose(1, QStringLiteral("大脑"));
          tab->choose(2, right ? QStringLiteral("双侧") : QStringLiteral("左侧"));
          tab->choose(3, QStringLiteral("optic_chiasm"));
          tab->submit();
          if (tab->verdictText().isEmpty()) return QStringLiteral("the localizer gave no verdict");
          reveal(labelShowing(tab, tab->verdictText()));
          return {};
        }));

  // The eye-movement banner: a palsy looking straight ahead (double vision), then a gaze without.
  struct Gaze {
    const char* name;
    neurolab::OcularPalsyMode palsy;
    neurolab::GazeDirection gaze;
  };
  for (const Gaze g : {Gaze{"neurolab_gaze_diplopia", neurolab::OcularPalsyMode::leftCN6Palsy, neurolab::GazeDirection::center},
                       Gaze{"neurolab_gaze_parallel", neurolab::OcularPalsyMode::leftCN6Palsy, neurolab::GazeDirection::up}})
    out.push_back(pageState<NeuroLabPage>(QString::fromLatin1(g.name), lab, [g](AuditedWindow&, NeuroLabPage* p) -> QString {
      p->setCurrentTab(kPupilTab);
      auto* tab = qobject_cast<neurolab::ui::PupilMotilityTab*>(p->tabPage(kPupilTab));
      if (!tab) return QStringLiteral("no pupil tab");
      tab->showSubView(1);
      tab->choosePalsy(g.palsy);
      tab->chooseGaze(g.gaze);
      reveal(labelShowing(tab, tab->diplopiaBanner()));
      return {};
    }));

  // A practice run: its first question answered wrong (the right option and the wrong choice
  // both marked) and answered right.
  for (const bool right : {true, false})
    out.push_back(pageState<NeuroLabPage>(
        right ? QStringLiteral("neurolab_practice_right") : QStringLiteral("neurolab_practice_wrong"), lab,
        [right](AuditedWindow&, NeuroLabPage* p) -> QString {
          auto* selection = qobject_cast<neurolab::ui::PracticeSelectionPage*>(p->openPractice());
          if (!selection) return QStringLiteral("练一练 opened no selection page");
          // The same run every time: what the audit reads does not change between runs.
          neurolab::ui::PracticePlayerPage* player = selection->start(7);
          if (!player) return QStringLiteral("the practice started no run");
          const neurolab::NeuroLabPracticeQuestion& q = player->currentQuestion();
          player->selectOption(right ? q.correctIndex : (q.correctIndex + 1) % int(q.options.size()));
          QPointer<QWidget> shown = player;
          hz::test::waitUntil([&] { return shown && shown->isVisible(); }, 3000);
          return shown && shown->isVisible() ? QString() : QStringLiteral("the practice player is not shown");
        }));

  // The canvas with its block library, and with the official templates, beside the graph.
  for (const bool library : {true, false})
    out.push_back(pageState<automation::canvas::AutomationCanvasPage>(
        library ? QStringLiteral("canvas_block_library") : QStringLiteral("canvas_templates"), QStringLiteral("automation_canvas"),
        [library](AuditedWindow& w, automation::canvas::AutomationCanvasPage* p) -> QString {
          if (library) p->toggleNodeLibrary(std::nullopt);
          else p->toggleOfficialTemplates();
          const bool open = hz::test::waitUntil(
              [p, library, root = &w.root()] {
                return p->sidePanel() == (library ? automation::canvas::CanvasSidePanel::nodeLibrary
                                                  : automation::canvas::CanvasSidePanel::officialTemplates) ||
                       !kit::GlassRoute::routesOf(root).isEmpty();
              },
              3000);
          return open ? QString() : QStringLiteral("the canvas opened no side panel");
        }));
  return out;
}

}  // namespace hz::audit
