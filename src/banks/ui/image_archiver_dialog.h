#pragma once

// The medical image archiver: the user picks one picture, has the AI recognise it, corrects
// the proposed bank, chapter and texts and files it as an own item of the imaging, ECG or
// pathology bank; the second tab lists, deletes and studies the archived items.
#include "banks/core/bank_user_items.h"
#include "banks/core/vision_channel.h"
#include "banks/core/vision_recognition.h"
#include "base/async_scope.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace hz::kit {
class GlassDialogRoute;
class GlassDropdownButton;
}  // namespace hz::kit

namespace hz::banks {

class BankLibrary;

struct ArchiveChapter {
  QString key;
  QString name;
};
// The chapters an item of the bank may be filed under, in the dropdown's order.
const std::vector<ArchiveChapter>& archiveChapters(BankKind bank);

class ImageArchiverDialog : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxPickedWidth = 1600;
  static constexpr int kPickedJpegQuality = 85;

  struct Deps {
    BankLibrary* banks = nullptr;
    VisionChannelSettings* settings = nullptr;
    std::function<base::Task<VisionResult>(QString file, std::optional<QString> hint)> analyze;
    // A picture file from the photo library (false) or the camera (true), or none.
    std::function<std::optional<QString>(bool camera)> pickImage;
    bool cameraAvailable = false;
    std::function<void(const QString&, kit::ToastKind)> toast;
    // Opens the bank's player over these questions.
    std::function<void(BankKind bank, QString title, std::vector<BankQuestion> questions)> study;
    // Opens the channel dialog for `current`; `saved` is called with what was saved.
    std::function<void(VisionChannelConfig current, std::function<void(const VisionChannelConfig&)> saved)> editChannel;
    // Where scaled copies of picked pictures go.
    QString scratchFolder;
  };

  explicit ImageArchiverDialog(Deps deps, QWidget* parent = nullptr);

  // State, for tests.
  const std::optional<QString>& pickedImage() const { return picked_; }
  const std::optional<VisionResult>& result() const { return result_; }
  BankKind target() const { return target_; }
  const ArchiveChapter& chapter() const { return chapter_; }
  bool isAnalysing() const { return analysing_; }
  bool isSaving() const { return saving_; }
  bool isLoadingLists() const { return loading_; }
  BankKind listCategory() const { return listCategory_; }
  const std::vector<UserItem>& items(BankKind bank) const { return lists_[size_t(bank)]; }
  int currentTab() const;

  // Parts, for tests.
  QLabel* channelLine() const { return channelLine_; }
  QPushButton* channelStrip() const { return channelStrip_; }
  QPushButton* tabButton(int index) const { return tabs_[size_t(index)]; }
  QPushButton* pickButton() const { return pickLibrary_; }
  QPushButton* cameraButton() const { return pickCamera_; }
  QToolButton* removeButton() const { return remove_; }
  QLineEdit* hintField() const { return hint_; }
  QPushButton* analyseButton() const { return analyse_; }
  QWidget* resultCard() const { return resultCard_; }
  QLabel* resultHeading() const { return heading_; }
  QLabel* resultNotice() const { return notice_; }
  QPushButton* targetChip(BankKind bank) const { return targetChips_[size_t(bank)]; }
  kit::GlassDropdownButton* chapterDropdown() const { return dropdown_; }
  QLabel* chapterLabel() const { return chapterLabel_; }
  QLineEdit* topicField() const { return topic_; }
  QLineEdit* diagnosisField() const { return diagnosis_; }
  QLineEdit* featuresField() const { return features_; }
  QPlainTextEdit* notesField() const { return notes_; }
  QLabel* topicLabel() const { return topicLabel_; }
  QPushButton* archiveButton() const { return archive_; }
  QPushButton* listChip(BankKind bank) const { return listChips_[size_t(bank)]; }
  QPushButton* studyButton() const { return study_; }
  QWidget* listColumn() const { return listColumn_; }
  QLabel* emptyState() const { return empty_; }

  void setPickedImage(const QString& path);  // as a successful pick does
  void pick(bool camera);
  void removePicture();
  void setTarget(BankKind bank);
  void chooseChapter(const QString& key);
  void setListCategory(BankKind bank);
  void showTab(int index);
  base::Task<> loadCustomItems();
  base::Task<> loadAiConfig();
  base::Task<> runAiAnalysis();
  base::Task<> saveAndArchive();
  void deleteItem(BankKind bank, const QString& id);
  void startStudy();
  void showChannelDialog(bool fromTrigger);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildUploadTab(QWidget* tab);
  void buildListTab(QWidget* tab);
  void rebuild();
  void rebuildList();
  void toast(const QString& text, kit::ToastKind kind);
  bool officialChannel() const { return !config_ || config_->useOfficialAi; }

  Deps deps_;
  std::optional<QString> picked_;
  std::optional<VisionResult> result_;
  BankKind target_ = BankKind::Atlas;
  ArchiveChapter chapter_{QStringLiteral("respiratory_system"), QStringLiteral("呼吸系统")};
  bool analysing_ = false;
  bool saving_ = false;
  std::optional<VisionChannelConfig> config_;
  std::array<std::vector<UserItem>, 3> lists_;
  BankKind listCategory_ = BankKind::Atlas;
  bool loading_ = true;

  QLabel* channelLine_ = nullptr;
  QPushButton* channelStrip_ = nullptr;
  std::array<QPushButton*, 2> tabs_{};
  QStackedWidget* pages_ = nullptr;
  QWidget* pickCard_ = nullptr;
  QPushButton* pickLibrary_ = nullptr;
  QPushButton* pickCamera_ = nullptr;
  QWidget* preview_ = nullptr;
  QLabel* previewImage_ = nullptr;
  QToolButton* remove_ = nullptr;
  QLineEdit* hint_ = nullptr;
  QPushButton* analyse_ = nullptr;
  QWidget* resultCard_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* notice_ = nullptr;
  std::array<QPushButton*, 3> targetChips_{};
  QLabel* chapterLabel_ = nullptr;
  kit::GlassDropdownButton* dropdown_ = nullptr;
  QLabel* dropdownFace_ = nullptr;
  QLabel* topicLabel_ = nullptr;
  QLabel* diagnosisLabel_ = nullptr;
  QLabel* featuresLabel_ = nullptr;
  QLabel* notesLabel_ = nullptr;
  QLineEdit* topic_ = nullptr;
  QLineEdit* diagnosis_ = nullptr;
  QLineEdit* features_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
  QPushButton* archive_ = nullptr;
  std::array<QPushButton*, 3> listChips_{};
  QPushButton* study_ = nullptr;
  QWidget* listHeader_ = nullptr;
  QWidget* listColumn_ = nullptr;
  QVBoxLayout* listRows_ = nullptr;
  QLabel* listLoading_ = nullptr;
  QLabel* empty_ = nullptr;
  base::AsyncScope scope_;
};

// Shows the archiver in a glass dialog over `context`; its route, or nullptr.
kit::GlassDialogRoute* showImageArchiverDialog(QWidget* context, ImageArchiverDialog::Deps deps);

}  // namespace hz::banks
