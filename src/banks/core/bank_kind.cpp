/*
 * Fills one BankTraits table per bank and hands them out through traitsOf, so that shared code can
 * read a field instead of branching on the kind. The image store takes its log texts and media
 * collection from here, and the player requests take the bank word and the favourites title. The
 * tables are constant once built, and callers get references to them.
 */
#include "banks/core/bank_kind.h"

namespace hz::banks {

namespace {

BankTraits ecgTraits() {
  // BankTraits gives its enum and bool members no initial value, so every table must assign each
  // of them; one left out would hold an indeterminate value.
  BankTraits t;
  t.kind = BankKind::Ecg;
  // PlayerRequest writes this word to its JSON and finds the bank by it again, so the words must
  // differ between banks, and a changed one no longer matches requests written earlier.
  t.word = QStringLiteral("ecg");
  t.serviceTag = QStringLiteral("[EcgService]");
  t.userStoreTag = QStringLiteral("[EcgCustomImageService]");
  // The :/ prefix names an entry in Qt's resource system, not an ordinary path on disk.
  t.dataResource = QStringLiteral(":/banks/ecg_quiz_data.json");
  t.defaultQuestion = QStringLiteral("结合该心电图表现，最可能的心电图诊断是？");
  t.topicHasFolder = false;
  t.questionHasFeatures = true;
  t.loadErrorText = QStringLiteral("心电图题库加载异常");
  t.savedText = QStringLiteral("心电图切片固化成功");
  t.mediaFolder = QStringLiteral("ecg_images");
  t.mediaCollection = QStringLiteral("ecg");
  t.favoritesTitle = QStringLiteral("心电收藏夹");
  t.selectionTitlePrefix = QStringLiteral("心电图谱");
  t.userItemsKey = QStringLiteral("custom_ecg_slices_list");
  t.userItemsAsOneString = false;
  t.userFolder = QStringLiteral("custom_ecg_slices");
  t.userFolderInDocuments = false;
  t.userFilePrefix = QStringLiteral("custom_ecg_");
  t.userFileShortUuid = true;
  t.userIdPrefix = QStringLiteral("custom_ecg_");
  t.userDefaultExtension = QStringLiteral(".png");
  // This bank merges by key, so an item that falls back to these defaults is placed by this key
  // and not by the name below.
  t.itemDefaultSystemKey = QStringLiteral("04_心律失常");
  t.itemDefaultSystemName = QStringLiteral("心律失常与传导异常");
  t.itemDefaultTopic = QStringLiteral("常规心电图复习");
  t.itemDefaultDiagnosis = QStringLiteral("心电图异常");
  t.itemDefaultQuestion = QStringLiteral("结合该心电图表现，最明确的诊断是？");
  t.itemDefaultOptionsAfterDiagnosis = {QStringLiteral("正常窦性心律"), QStringLiteral("非特异性ST-T改变"),
                                        QStringLiteral("窦性心动过速")};
  t.mergeStyle = MergeStyle::ByKeyPrepending;
  t.archiverTitlePattern = QStringLiteral("🫀 我的自建心电图切片研读 (%1张)");
  return t;
}

BankTraits atlasTraits() {
  BankTraits t;
  t.kind = BankKind::Atlas;
  t.word = QStringLiteral("atlas");
  t.serviceTag = QStringLiteral("[AtlasService]");
  t.userStoreTag = QStringLiteral("[AtlasCustomImageService]");
  t.dataResource = QStringLiteral(":/banks/atlas_quiz_data.json");
  t.defaultQuestion = QStringLiteral("以下病变是什么？");
  t.topicHasFolder = true;
  t.questionHasFeatures = false;
  t.loadErrorText = QStringLiteral("题库加载异常");
  t.savedText = QStringLiteral("影像切片固化成功");
  t.mediaFolder = QStringLiteral("atlas_images");
  t.mediaCollection = QStringLiteral("atlas");
  t.favoritesTitle = QStringLiteral("影像收藏夹");
  t.selectionTitlePrefix = QStringLiteral("影像图谱");
  t.userItemsKey = QStringLiteral("user_custom_atlas_items_v1");
  // The flag must agree with the form already saved under userItemsKey: one JSON text here, a
  // string list in the other two banks.
  t.userItemsAsOneString = true;
  t.userFolder = QStringLiteral("custom_atlas_images");
  t.userFolderInDocuments = true;
  t.userFilePrefix = QStringLiteral("custom_img_");
  t.userFileShortUuid = false;
  t.userIdPrefix = QStringLiteral("custom_img_");
  t.userDefaultExtension = QStringLiteral(".jpg");
  t.itemDefaultSystemKey = QStringLiteral("other_system");
  // Merging here goes by display name, so this text, not the key above, decides which system a
  // defaulted item joins.
  t.itemDefaultSystemName = QStringLiteral("综合系统");
  t.itemDefaultTopic = QStringLiteral("常规影像复习");
  t.itemDefaultDiagnosis = QStringLiteral("待定病变");
  t.itemDefaultQuestion = QStringLiteral("结合该影像学切片，最可能的诊断为？");
  t.itemDefaultOptionsAfterDiagnosis = {QStringLiteral("正常影像表现"), QStringLiteral("良性炎性结节"),
                                        QStringLiteral("陈旧性纤维钙化灶")};
  t.mergeStyle = MergeStyle::ByDisplayName;
  t.archiverTitlePattern = QStringLiteral("✨ 我的专属影像切片复习 (%1张)");
  return t;
}

BankTraits pathologyTraits() {
  BankTraits t;
  t.kind = BankKind::Pathology;
  t.word = QStringLiteral("pathology");
  t.serviceTag = QStringLiteral("[PathologyService]");
  t.userStoreTag = QStringLiteral("[PathologyCustomImageService]");
  t.dataResource = QStringLiteral(":/banks/pathology_quiz_data.json");
  t.defaultQuestion = QStringLiteral("结合该病理切片/标本肉眼或镜下表现，最明确的病理诊断是？");
  t.topicHasFolder = false;
  t.questionHasFeatures = true;
  t.loadErrorText = QStringLiteral("病理题库加载异常");
  t.savedText = QStringLiteral("病理切片固化成功");
  t.mediaFolder = QStringLiteral("pathology_images");
  t.mediaCollection = QStringLiteral("pathology");
  t.favoritesTitle = QStringLiteral("病理收藏夹");
  t.selectionTitlePrefix = QStringLiteral("病理图谱");
  t.userItemsKey = QStringLiteral("custom_pathology_slices_list");
  t.userItemsAsOneString = false;
  t.userFolder = QStringLiteral("custom_pathology_slices");
  t.userFolderInDocuments = false;
  t.userFilePrefix = QStringLiteral("custom_pathology_");
  t.userFileShortUuid = true;
  t.userIdPrefix = QStringLiteral("custom_pathology_");
  t.userDefaultExtension = QStringLiteral(".png");
  t.itemDefaultSystemKey = QStringLiteral("04_炎症");
  t.itemDefaultSystemName = QStringLiteral("炎症类型与炎性病灶");
  t.itemDefaultTopic = QStringLiteral("常见病理切片研读");
  t.itemDefaultDiagnosis = QStringLiteral("病理形态学改变");
  t.itemDefaultQuestion = QStringLiteral("结合该病理切片/标本肉眼或镜下表现，最明确的病理诊断是？");
  // Four texts follow the diagnosis here against three in the other banks, so a converted item has
  // five options, A to E.
  t.itemDefaultOptionsAfterDiagnosis = {QStringLiteral("正常组织形态对照"), QStringLiteral("良性纤维性增生"),
                                        QStringLiteral("局灶性退行性病变"), QStringLiteral("肉芽肿性炎")};
  t.mergeStyle = MergeStyle::ByKeyAppending;
  t.archiverTitlePattern = QStringLiteral("🔬 我的自建病理切片研读 (%1张)");
  return t;
}

}  // namespace

// All three tables are built on the first call, whichever kind is asked for, and C++ makes that
// initialisation thread-safe. The references stay valid until static destruction.
const BankTraits& traitsOf(BankKind kind) {
  static const BankTraits ecg = ecgTraits();
  static const BankTraits atlas = atlasTraits();
  static const BankTraits pathology = pathologyTraits();
  switch (kind) {
    case BankKind::Ecg: return ecg;
    case BankKind::Atlas: return atlas;
    case BankKind::Pathology: return pathology;
  }
  // Only a value outside the enumerators gets here; it is answered with the ECG table, since a
  // reference must be returned.
  return ecg;
}

}  // namespace hz::banks
