#pragma once

// The three picture banks are one design; this table holds everything that sets one apart.
#include <QString>
#include <QStringList>

#include <array>

namespace hz::banks {

enum class BankKind { Ecg, Atlas, Pathology };

inline constexpr std::array<BankKind, 3> kAllBanks = {BankKind::Ecg, BankKind::Atlas, BankKind::Pathology};

// How a bank's user items join its catalog.
enum class MergeStyle {
  ByDisplayName,  // imaging: system by display name, unmatched to the first system
  ByKeyPrepending,  // ECG: system by key, items ahead of the bank's; unmatched keys become new systems
  ByKeyAppending  // pathology: system by key, unmatched keys become new systems
};

struct BankTraits {
  BankKind kind;
  QString word;            // "ecg", "atlas", "pathology": preference keys, media folder
  QString serviceTag;      // log tag of the bank service, "[EcgService]"
  QString userStoreTag;    // log tag of the user-item store
  QString dataResource;    // the shipped catalog
  QString defaultQuestion;
  bool topicHasFolder;     // imaging topics carry a folder
  bool questionHasFeatures;  // ECG and pathology questions carry features, caseRef, reviewNote
  QString loadErrorText;   // "心电图题库加载异常"
  QString savedText;       // "心电图切片固化成功"
  QString mediaFolder;     // under the application-support folder
  QString mediaCollection; // sent to the backend
  QString favoritesTitle;  // the player's title of the favourites
  QString selectionTitlePrefix;  // "心电图谱"

  // User items.
  QString userItemsKey;         // preference key
  bool userItemsAsOneString;    // imaging: one JSON array text; others: a string list
  QString userFolder;           // folder of the copies
  bool userFolderInDocuments;   // imaging: documents folder; others: application support
  QString userFilePrefix;       // "custom_img_"
  bool userFileShortUuid;       // the first 8 characters of the UUID in the file name
  QString userIdPrefix;         // "custom_img_"
  QString userDefaultExtension;
  QString itemDefaultSystemKey;
  QString itemDefaultSystemName;
  QString itemDefaultTopic;
  QString itemDefaultDiagnosis;
  QString itemDefaultQuestion;
  QStringList itemDefaultOptionsAfterDiagnosis;  // B, C, D(, E) of a converted item
  MergeStyle mergeStyle;
  QString archiverTitlePattern;  // "%1" is the number of items
};

const BankTraits& traitsOf(BankKind kind);

}  // namespace hz::banks
