#pragma once

// Custom blocks: steps the user defines without code (an instruction for the AI, the data
// sources it reads and a few settings), the catalogue of those sources, the normalised view
// of one step's settings, and the account's library of such blocks in the preferences.
#include "automation/core/workflow_run_record.h"
#include "base/task.h"
#include "workflow/workflow_definition.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::automation {

class WorkflowEngine;

enum class BlockSlotGroup { myData, myMaterials, reference, specialty };
QString slotGroupLabel(BlockSlotGroup group);
const std::vector<BlockSlotGroup>& slotGroups();

struct BlockCapabilitySlot {
  QString key;
  QString label;
  QString icon;  // a Material Icons glyph name
  QString description;
  QColor colour;
  BlockSlotGroup group;
};

// The fixed, ordered catalogue of data sources.
const std::vector<BlockCapabilitySlot>& blockCapabilitySlots();
const BlockCapabilitySlot* findSlot(const QString& key);

// A definition the AI or the caller handed over that cannot become a block; the message is
// the user's sentence.
class CustomBlockError : public std::runtime_error {
 public:
  explicit CustomBlockError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

// The settings of one run of a custom step, normalised.
struct CustomBlockRequest {
  QString name = QStringLiteral("自定义组块");
  std::optional<QString> subject;  // none: every subject
  QString topic;
  int count = 5;  // 1..20
  QString instruction;
  QStringList slots;
  QString outputMode = QStringLiteral("text");  // "quiz" or "text"
  bool notify = false;
  QStringList weakPoints;
  QStringList previousMessages;

  // From a step's parameters (the block's plus `_previousResults` and `_nodeName`). A present
  // `count` that is not a number, or `_previousResults` that is not a list, throws.
  static CustomBlockRequest fromParams(const Json& params);
  static std::optional<QString> normalizeSubject(const Json& value);

  bool matchesTopic(const QString& text) const;
  bool matchesSubject(const QString& text) const;
  QString subjectOrAll() const { return subject.value_or(QStringLiteral("医学综合")); }
  QString filledInstruction() const;
  QString searchQuery() const;
};

// The account's custom blocks, in library order, kept in the preferences. Every change starts
// from the stored list (the account's other windows may have changed it) and rewrites it
// whole; a change from another window is published here too.
class CustomBlockService : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kBlocksKey = "qelt_custom_automation_blocks_v1";
  static constexpr const char* kOrderKey = "qelt_node_library_custom_order_v1";

  explicit CustomBlockService(platform::PreferenceStore& prefs, QObject* parent = nullptr);

  const std::vector<WorkflowNode>& blocks() const { return blocks_; }
  // Loads the library once; later calls do nothing.
  void init();
  std::vector<WorkflowNode> loadCustomBlocks();
  bool saveCustomBlock(const WorkflowNode& node);
  bool deleteCustomBlock(const QString& idOrType);

  static QStringList normalizeSlots(const Json& value);
  static WorkflowNode normalizeBlock(const WorkflowNode& node);

  void saveLibraryOrder(const QStringList& ids);
  QStringList loadLibraryOrder() const;
  void resetLibraryOrder();

  // A new, unsaved block drafted by the AI from the user's words; throws CustomBlockError
  // (or the AI call's error) instead of returning a partial block.
  static base::Task<WorkflowNode> generateBlockWithAi(WorkflowEngine& engine, QString description);
  static QString generationPrompt(const QString& description);
  // The block the AI's reply describes, made at `nowMillis`; throws CustomBlockError.
  static WorkflowNode blockFromReply(const QString& reply, qint64 nowMillis);
  // The picture and sound banks the user's words name come first among the block's sources,
  // in place of the whole mistake book (a bank's own source reads its wrong items first).
  static void pinNamedBanks(WorkflowNode& block, const QString& description);

 Q_SIGNALS:
  void blocksChanged();

 private:
  bool write(const std::vector<WorkflowNode>& list, const char* failureText);
  // The stored list; elements that do not read are logged and the text kept aside.
  std::vector<WorkflowNode> readStored();

  platform::PreferenceStore& prefs_;
  std::vector<WorkflowNode> blocks_;
  bool loaded_ = false;
  bool writing_ = false;
};

}  // namespace hz::automation
