#pragma once

// Runs one custom step: fetches the data of its sources side by side under time and length
// budgets, writes one prompt and asks the AI for Markdown or for questions saved to the bank.
#include "automation/core/custom_block.h"
#include "automation/core/workflow_run_record.h"
#include "base/task.h"

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

namespace hz::automation {

class WorkflowEngine;

enum class SlotStatus { ok, empty, unavailable, failed };
QString slotStatusName(SlotStatus status);

struct SlotSection {
  QString key;
  QString label;
  SlotStatus status = SlotStatus::empty;
  QString text;  // empty unless ok
  QString note;

  static SlotSection ok(const QString& key, const QString& text, const QString& note);
  static SlotSection empty(const QString& key, const QString& note);
  static SlotSection unavailable(const QString& key);
  friend bool operator==(const SlotSection&, const SlotSection&) = default;
};

using SlotFetcher = std::function<base::Task<SlotSection>(WorkflowEngine& engine, CustomBlockRequest request)>;

class CustomBlockRunner {
 public:
  static constexpr int kSlotLimit = 1800;
  static constexpr int kTotalLimit = 9000;

  explicit CustomBlockRunner(std::map<QString, SlotFetcher> fetchers = defaultFetchers());

  // The fetchers of the fourteen sources, reading the areas through their named operations.
  static std::map<QString, SlotFetcher> defaultFetchers();

  base::Task<ActionResult> run(WorkflowEngine& engine, CustomBlockRequest request) const;
  // One section per slot of the request, in slot order, cut to the budgets.
  base::Task<std::vector<SlotSection>> gatherContext(WorkflowEngine& engine, CustomBlockRequest request) const;

  static std::vector<SlotSection> applyBudget(std::vector<SlotSection> sections);
  static QString buildContextText(const CustomBlockRequest& request, const std::vector<SlotSection>& sections);
  static QString describeSections(const std::vector<SlotSection>& sections);
  static Json sourceRecords(const std::vector<SlotSection>& sections);
  static QString textPrompt(const CustomBlockRequest& request, const QString& context);

  // White space runs become one blank; a longer text keeps `limit` UTF-16 units and "…".
  static QString clip(const QString& text, int limit);
  // How many items a list source takes: the count held within 3..8.
  static int take(const CustomBlockRequest& request);

 private:
  base::Task<ActionResult> runQuiz(WorkflowEngine& engine, CustomBlockRequest request, QString context,
                                   QString summary, Json sources) const;

  std::map<QString, SlotFetcher> fetchers_;
};

}  // namespace hz::automation
