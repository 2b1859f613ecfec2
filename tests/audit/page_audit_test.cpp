// The page audit: a main window composed as the application composes it, with a student's
// sample data, opens every page of its page registry, every settings page and every dialog it
// can open without a network, at 1280 × 840 and 800 × 600, light, dark and dark with a deep
// theme colour; each rendering is checked for texts that do not read on the fill beneath them,
// English words, widgets outside the window, elided chips and buttons, disabled buttons drawn
// as enabled and dialogs without their panel. A finding names the page, the widget, the theme
// and the figure, and the page's picture is written beside the test's output.
#include "audit_checks.h"
#include "audit_dialogs.h"
#include "audit_entries.h"
#include "audit_states.h"
#include "audited_window.h"

#include "engine/ui/navigator.h"
#include "kit/ui/glass_route.h"

#include <QDir>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace page_audit {

using hz::audit::AuditedWindow;
using hz::audit::AuditTheme;

const AuditTheme kThemes[] = {
    {"light", false, 0xFF4C758F},
    {"dark", true, 0xFF4C758F},
    // A darker theme colour (风暴深蓝): theme-coloured text on dark cards.
    {"dark-deep", true, 0xFF4D6277},
};
const QSize kSizes[] = {{1280, 840}, {800, 600}};

QString shotsFolder() {
  const QString given = qEnvironmentVariable("HZ_AUDIT_SHOTS");
  return given.isEmpty() ? QDir::current().filePath(QStringLiteral("page_audit_shots")) : given;
}

// One run of the audit: a theme at a window size (each its own test, so that the runs share
// the cores and none comes near a test's time limit).
struct AuditCase {
  const AuditTheme& theme;
  QSize size;
};
AuditCase auditCase(int param) { return {kThemes[param / 2], kSizes[param % 2]}; }

// Opens each entry at the case's size, audits what the window shows and closes it again; the
// names of the entries audited.
QStringList auditAll(AuditedWindow& window, const std::vector<hz::audit::Entry>& entries, const AuditCase& run) {
  const AuditTheme& theme = run.theme;
  // HZ_AUDIT_ONLY=name,name audits only those entries (while mending one page).
  const QStringList only = qEnvironmentVariable("HZ_AUDIT_ONLY").split(QLatin1Char(','), Qt::SkipEmptyParts);
  QStringList audited, restless;
  int findings = 0;
  for (const QSize& size : {run.size}) {
    window.root().resize(size);
    for (const hz::audit::Entry& entry : entries) {
      if (!only.isEmpty() && !only.contains(entry.name)) continue;
      SCOPED_TRACE(entry.name.toStdString());
      hz::audit::Opened opened = entry.open(window);
      const auto close = [&] {
        if (opened.close) opened.close();
        window.settle();
      };
      if (!opened.shown) {
        ADD_FAILURE() << entry.kind.toStdString() << " " << entry.name.toStdString() << " did not open: "
                      << opened.why.toStdString();
        close();
        continue;
      }
      // One that never held still was audited after the settle's full wait.
      if (!window.settle()) restless << entry.name;
      if (opened.present && !opened.present()) {
        QWidget* top = window.navigator()->top();
        ADD_FAILURE() << entry.kind.toStdString() << " " << entry.name.toStdString()
                      << " left the screen before it was audited; shown: " << (top ? top->metaObject()->className() : "nothing");
        close();
        continue;
      }
      const hz::audit::Shot shot{entry.name, QString::fromLatin1(theme.name), size};
      const std::vector<hz::audit::Finding> found = hz::audit::auditWindow(&window.root());
      if (!found.empty()) {
        const QString picture = hz::audit::saveShot(&window.root(), shot, shotsFolder());
        QStringList lines;
        for (const auto& f : found) lines << f.say(shot);
        ADD_FAILURE() << lines.join(QLatin1Char('\n')).toStdString() << "\n  picture: " << picture.toStdString();
        findings += int(found.size());
      } else if (qEnvironmentVariableIsSet("HZ_AUDIT_SHOTS_ALL")) {
        // Every page's picture, to look at them.
        hz::audit::saveShot(&window.root(), shot, shotsFolder());
      }
      close();
      audited << entry.kind + QLatin1Char(' ') + entry.name;
    }
  }
  std::printf("audited (%s, %dx%d): %d entries, %d findings, %d never still (%s)\n  %s\n", theme.name, run.size.width(),
              run.size.height(), int(audited.size()), findings, int(restless.size()), qPrintable(restless.join(QStringLiteral(", "))),
              qPrintable(audited.join(QStringLiteral("\n  "))));
  return audited;
}

// The pages and the dialogs are audited in windows of their own, each in its own test, so that
// neither runs near the suite's time limit on two loaded cores.
class PageAudit : public ::testing::TestWithParam<int> {};

TEST_P(PageAudit, EveryPageReadsFitsAndSpeaksChinese) {
  const AuditCase run = auditCase(GetParam());
  AuditedWindow window(run.theme);
  ASSERT_TRUE(window.ready());
  std::vector<hz::audit::Entry> entries = hz::audit::auditEntries(window);
  for (hz::audit::Entry& e : hz::audit::stateEntries(window)) entries.push_back(std::move(e));
  auditAll(window, entries, run);
  // Every registered page and settings page was opened.
  EXPECT_EQ(hz::audit::missingFromAudit(window, entries), QStringList());
}

TEST_P(PageAudit, EveryDialogReadsFitsAndSpeaksChinese) {
  const AuditCase run = auditCase(GetParam());
  const AuditTheme& theme = run.theme;
  AuditedWindow window(theme);
  ASSERT_TRUE(window.ready());
  hz::audit::RouteRecorder shown;
  std::vector<hz::audit::Entry> entries = hz::audit::dialogEntries(window);
  for (hz::audit::Entry& e : hz::audit::dialogFlowEntriesB(window)) entries.push_back(std::move(e));
  for (hz::audit::Entry& e : hz::audit::dialogFlowEntriesA(window)) entries.push_back(std::move(e));
  auditAll(window, entries, run);

  // Every place that opens a dialog or sheet was opened.
  const std::vector<hz::audit::DialogSite> sites = hz::audit::dialogSites(QStringLiteral(HZ_SOURCE_ROOT));
  ASSERT_GT(sites.size(), 50u) << "the sources were not found";
  QSet<QString> opened;
  for (const QString& at : shown.openedAt())
    if (const hz::audit::DialogSite* site = hz::audit::siteAt(sites, at)) opened.insert(site->key());
  QStringList report, missing;
  QSet<QString> keys;
  for (const hz::audit::DialogSite& site : sites) {
    if (keys.contains(site.key())) continue;
    keys.insert(site.key());
    if (opened.contains(site.key())) report << QStringLiteral("opened  ") + site.key();
    else missing << site.key();
  }
  std::printf("dialogs (%s): %d places, %d opened\n  %s\n", theme.name, int(keys.size()), int(opened.size()),
              qPrintable(report.join(QStringLiteral("\n  "))));
  EXPECT_EQ(missing, QStringList()) << "places that open a dialog the audit did not open";
}

class MindMapWindowAudit : public ::testing::TestWithParam<int> {};

TEST_P(MindMapWindowAudit, TheMapAndItsDialogsReadFitAndSpeakChinese) {
  const AuditCase run = auditCase(GetParam());
  AuditedWindow window(run.theme, AuditedWindow::Kind::MindMap);
  ASSERT_TRUE(window.ready());
  auditAll(window, hz::audit::mindMapWindowEntries(window), run);
}

std::string caseName(const ::testing::TestParamInfo<int>& i) {
  const AuditCase run = auditCase(i.param);
  std::string name = run.theme.name;
  std::erase(name, '-');
  return name + "_" + std::to_string(run.size.width()) + "x" + std::to_string(run.size.height());
}

INSTANTIATE_TEST_SUITE_P(Themes, PageAudit, ::testing::Range(0, int(std::size(kThemes) * std::size(kSizes))), caseName);
// A mind-map window has the light theme only, whatever the main window's.
INSTANTIATE_TEST_SUITE_P(Themes, MindMapWindowAudit, ::testing::Range(0, int(std::size(kSizes))), caseName);

}  // namespace page_audit
