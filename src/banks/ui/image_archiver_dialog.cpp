/*
 * Lets the user pick a medical picture, has it recognised, and files it with the edited texts into
 * one of three banks; a second tab lists the filed items for study or deletion. The widgets are
 * built once and the state sits in members such as picked_, result_, target_, chapter_ and lists_:
 * handlers change that state, then rebuild() or rebuildList() writes it back into the widgets.
 * Recognition and saving are coroutines spawned on scope_, and they check a QPointer after an
 * await before touching the dialog. Saving needs both a picture and the result that a recognition
 * left behind. Picking, recognising, channel editing, studying and toasts are callbacks in Deps.
 */
#include "banks/ui/image_archiver_dialog.h"

#include "banks/core/bank_library.h"
#include "banks/core/bank_paths.h"
#include "banks/ui/dialog_parts.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/medical_disclaimer_banner.h"
#include "kit/ui/widget_style.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace hz::banks {

namespace {

// Filled by position in textsOf(), so the order here is the order of the strings there. A field
// inserted in the middle shifts the later strings of all three banks without a compile error,
// because every member is a QString.
struct TargetTexts {
  QString heading, chapterLabel, topicLabel, topicHint, diagnosisLabel, diagnosisHint, featuresLabel, featuresHint,
      notesLabel, notesHint, archiveButton, chip, listChip, diagnosisLine, featuresLine, deleteTip, deletedToast, studyButton;
};

// The wording of the dialog for one bank. The tables are function statics, so the returned
// reference stays valid and callers can hold it through a whole rebuild.
const TargetTexts& textsOf(BankKind bank) {
  static const TargetTexts atlas{
      QStringLiteral("AI 影像切片识图与章节分配完成"), QStringLiteral("所属系统："), QStringLiteral("对应章节："),
      QStringLiteral("如：大叶性肺炎"), QStringLiteral("诊断结论："), QStringLiteral("如：右肺中叶大叶性肺炎（实变期）"),
      QStringLiteral("典型征象："), QStringLiteral("如：大叶性高密度实变影，内见支气管充气征"),
      QStringLiteral("个人复习备注与鉴别笔记（选填）"), QStringLiteral("记录这张影像的鉴别要点、考研重点或轮转笔记..."),
      QStringLiteral("确认归档至【影像图册】（供日后自测复习）"), QStringLiteral("影像 (Atlas)"), QStringLiteral("影像"),
      QStringLiteral("诊断："), QStringLiteral("征象："), QStringLiteral("删除此切片"), QStringLiteral("已删除切片"),
      QStringLiteral("开始复习")};
  static const TargetTexts ecg{
      QStringLiteral("AI 心电图（ECG）波形与特征提取完成"), QStringLiteral("心电系统："), QStringLiteral("心电专题："),
      QStringLiteral("如：心房颤动"), QStringLiteral("心电诊断："), QStringLiteral("如：心房颤动伴快速心室率"),
      QStringLiteral("波形特征："), QStringLiteral("如：P波消失代之以大小不等f波，RR间期绝对不齐"),
      QStringLiteral("心电判读笔记与鉴别要点（选填）"), QStringLiteral("记录该心电图的鉴别诊断口诀、临床用药或执业医考点..."),
      QStringLiteral("确认归档至【心电图谱】（自动合并至题库）"), QStringLiteral("心电 (ECG)"), QStringLiteral("心电"),
      QStringLiteral("心电诊断："), QStringLiteral("波形特征："), QStringLiteral("删除此心电图"), QStringLiteral("已删除心电图"),
      QStringLiteral("心电研读")};
  static const TargetTexts pathology{
      QStringLiteral("AI 病理切片镜下与大体特征提取完成"), QStringLiteral("病理篇章："), QStringLiteral("疾病分类："),
      QStringLiteral("如：乳头状甲状腺癌"), QStringLiteral("病理诊断："), QStringLiteral("如：甲状腺乳头状癌（毛玻璃样核/核沟）"),
      QStringLiteral("镜下特征："), QStringLiteral("如：乳头分支状结构，毛玻璃样核，间质见砂砾体"),
      QStringLiteral("病理读片笔记与鉴别要点（选填）"), QStringLiteral("记录镜下特殊标志物、免疫组化（IHC）表达或病理鉴别要点..."),
      QStringLiteral("确认归档至【病理图谱】（自动合并至题库）"), QStringLiteral("病理 (Pathology)"), QStringLiteral("病理"),
      QStringLiteral("病理诊断："), QStringLiteral("镜下特征："), QStringLiteral("删除此病理切片"), QStringLiteral("已删除病理切片"),
      QStringLiteral("病理研读")};
  switch (bank) {
    case BankKind::Atlas: return atlas;
    case BankKind::Ecg: return ecg;
    case BankKind::Pathology: return pathology;
  }
  // Reached only by a value outside the three enumerators; the atlas wording stands in for it.
  return atlas;
}

// The chips' and lists' order.
constexpr std::array<BankKind, 3> kTargets = {BankKind::Atlas, BankKind::Ecg, BankKind::Pathology};

QLabel* archText(const QString& t, QWidget* parent, double size = 13, int weight = 400, bool secondary = false) {
  return dialogText(t, parent, size, weight, secondary);
}

QPushButton* archChip(const QString& t, QWidget* parent) { return dialogChip(t, parent, 12.5, 600); }

// A full-height action button; buttons whose label depends on the state are created with an empty
// text and get it in rebuild().
QPushButton* archWide(const QString& t, QWidget* parent) {
  auto* b = new QPushButton(t, parent);
  b->setFont(kit::kitFont({14, 600}));
  b->setMinimumHeight(38);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// A picture at most `side` pixels on its longer side, decoded at that size; a null pixmap
// when the file is no picture.
QPixmap archThumb(const QString& path, QSize box) {
  // The reader takes the size before it decodes, so a large photo can be scaled while it is read
  // instead of being held in memory at full size first.
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize natural = reader.size();
  // Expanding makes the result cover the box, so one side may exceed it: a 1000 x 1000 picture
  // with a 520 x 180 box is decoded at 520 x 520. Callers still have to fit or crop it. When the
  // size can't be told beforehand, the picture is decoded unscaled.
  if (natural.isValid()) reader.setScaledSize(natural.scaled(box, Qt::KeepAspectRatioByExpanding));
  const QImage image = reader.read();
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

// Joins the two sources of an item: chapter, topic, diagnosis, features and notes come from the
// form, while the question, its options and the analysis are taken from the recognition as they
// are, since the form has no fields for them.
UserItemFields fieldsFrom(const VisionResult& r, const ArchiveChapter& chapter, QString topic, QString diagnosis,
                          QString features, QString notes) {
  UserItemFields f;
  f.systemKey = chapter.key;
  f.systemDisplayName = chapter.name;
  f.topicName = std::move(topic);
  f.diseaseDiagnosis = std::move(diagnosis);
  f.featureName = std::move(features);
  f.question = r.question;
  f.options = r.options;
  f.clinicalAnalysis = r.analysis;
  f.userNotes = std::move(notes);
  return f;
}

}  // namespace

// The chapter of the bank's catalog that holds an item, and whether only the user's own
// items are in it (a chapter the bank did not have, made for them).
struct Placement {
  // Display name of the chapter; empty means the catalog does not hold the item.
  QString chapter;
  bool created = false;
};

// Looks the item up in the bank's catalog instead of trusting the chapter it was filed under, so
// the user is told where the bank really shows it. The catalog must be loaded afresh after the
// item was added, which is why saveAndArchive() invalidates the cache first.
Placement placementOf(BankLibrary& banks, BankKind bank, const QString& id) {
  const auto catalog = banks.service(bank).loadCatalog();
  QSet<QString> own;
  // Ids of the user's own items, kept as a set because a whole chapter is checked against it
  // below.
  for (const UserItem& item : banks.userItems(bank).loadItems()) own.insert(item.id);
  for (const BankCategory& system : catalog->systems)
    for (const BankTopic& topic : system.topics)
      for (const BankQuestion& q : topic.questions)
        if (q.id == id) {
          // One foreign question is enough to make this false. A chapter holding 40 of the bank's
          // questions and the new item gives false; a chapter holding just the new item, or it and
          // two earlier own ones, gives true.
          bool onlyOwn = true;
          for (const BankTopic& t : system.topics)
            for (const BankQuestion& other : t.questions) onlyOwn = onlyOwn && own.contains(other.id);
          return {system.systemDisplayName, onlyOwn};
        }
  // Not found: the empty chapter is what saveAndArchive() tests for before it words its toast.
  return {};
}

// The chapters offered for a bank, as key and shown name. The key is stored in the item and is
// what the dropdown reports back; the name is only displayed. Each list must keep at least one
// entry, because setTarget() takes front() without a check.
const std::vector<ArchiveChapter>& archiveChapters(BankKind bank) {
  static const std::vector<ArchiveChapter> atlas = {
      {"neuro_system", "中枢神经系统"},       {"head_neck_system", "头颈部"},
      {"respiratory_system", "呼吸系统"},     {"cardiovascular_system", "循环系统"},
      {"digestive_system", "消化系统"},       {"urinary_system", "泌尿生殖系统"},
      {"musculoskeletal_system", "骨骼肌肉系统"},
  };
  // The ECG bank's chapter keys, the same the recognition files a tracing under.
  static const std::vector<ArchiveChapter> ecg = {
      {"01_正常心电图和电轴偏移", "正常心电图与电轴测量"},
      {"02_心房和心室异常", "心房和心室异常"},
      {"03_心肌缺血和心肌梗死", "心肌缺血与心肌梗死"},
      {"04_心律失常", "心律失常与传导异常"},
      {"05_其他心电学异常", "其他心电学异常与综合征"},
      {"06_电解质、心肌和心包病变", "电解质异常与心肌心包病变"},
  };
  // The numbers at the start of these keys have gaps (04 is followed by 06, then 09), so a key's
  // number is not its position in the list.
  static const std::vector<ArchiveChapter> pathology = {
      {"00_正常结构与对照", "正常组织结构与对照"},     {"01_细胞和组织的适应与损伤", "细胞和组织的适应与损伤"},
      {"02_损伤的修复", "损伤的修复与肉芽组织"},       {"03_局部血液循环障碍", "局部血液循环障碍与梗死"},
      {"04_炎症", "炎症类型与炎性病灶"},               {"06_肿瘤", "肿瘤学总论与常见肿瘤"},
      {"09_心血管系统疾病", "心血管系统疾病病理"},     {"10_呼吸系统疾病", "呼吸系统疾病病理"},
      {"11_消化系统疾病", "消化系统疾病病理"},         {"12_淋巴造血系统疾病", "淋巴造血系统疾病病理"},
      {"13_泌尿系统疾病", "泌尿系统疾病病理"},         {"14_生殖系统和乳腺疾病", "生殖系统和乳腺疾病病理"},
      {"15_内分泌系统疾病", "内分泌系统疾病病理"},     {"16_神经系统疾病", "神经系统疾病病理"},
      {"18_传染病", "常见传染病与寄生虫病"},
  };
  switch (bank) {
    case BankKind::Atlas: return atlas;
    case BankKind::Ecg: return ecg;
    case BankKind::Pathology: return pathology;
  }
  return atlas;
}

// The order matters: rebuild() writes to widgets of both tabs without null checks, so both tabs
// have to be built before it runs, and the loads come last because they end in a rebuild of their
// own.
ImageArchiverDialog::ImageArchiverDialog(Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), scope_(base::AsyncScope::loggingAs(QStringLiteral("[ImageArchiver] "))) {
  setObjectName(QStringLiteral("imageArchiver"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);

  auto* titleRow = new QHBoxLayout();
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  titles->addWidget(archText(QStringLiteral("影像切片智能归档"), this, 18, 700));
  // Left empty here; rebuild() writes the channel's name once the configuration is known and again
  // whenever it changes.
  channelLine_ = archText({}, this, 12, 400, true);
  channelLine_->setObjectName(QStringLiteral("archiverChannelLine"));
  titles->addWidget(channelLine_);
  titleRow->addLayout(titles, 1);
  auto* settingsButton = new QPushButton(QStringLiteral("通道设置"), this);
  settingsButton->setObjectName(QStringLiteral("archiverChannelSettings"));
  settingsButton->setFlat(true);
  connect(settingsButton, &QPushButton::clicked, this, [this] { showChannelDialog(false); });
  titleRow->addWidget(settingsButton, 0, Qt::AlignTop);
  v->addLayout(titleRow);

  v->addWidget(new kit::MedicalDisclaimerBanner(
      QStringLiteral("免责声明：AI 识图结果仅供医学学习与归类复习，可能存在错误，不能替代执业医师的诊断；请勿上传含个人身份信息的图片。"),
      {}, this));

  auto* tabRow = new QHBoxLayout();
  // The tab chips get their labels in rebuild(), because the second one carries the number of
  // filed items. The index is captured by value, as the loop variable is gone when a click
  // arrives.
  for (int i = 0; i < 2; ++i) {
    tabs_[size_t(i)] = archChip({}, this);
    tabs_[size_t(i)]->setObjectName(QStringLiteral("archiverTab%1").arg(i));
    connect(tabs_[size_t(i)], &QPushButton::clicked, this, [this, i] { showTab(i); });
    tabRow->addWidget(tabs_[size_t(i)], 1);
  }
  v->addLayout(tabRow);

  pages_ = new QStackedWidget(this);
  // Puts a finished tab into a frameless scroll area, which takes ownership of it; that is why the
  // tabs can be created without a parent.
  auto wrap = [this](QWidget* inner) {
    auto* scroll = new QScrollArea(pages_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(inner);
    // Must follow setWidget(), which turns the widget's background filling on. Done earlier, it
    // would be undone and the tab would paint an opaque block over the dialog's surface.
    inner->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
  };
  auto* upload = new QWidget();
  // The tab gets its layout and children before it goes into the scroll area, as
  // QScrollArea::setWidget() requires.
  buildUploadTab(upload);
  auto* list = new QWidget();
  buildListTab(list);
  pages_->addWidget(wrap(upload));
  pages_->addWidget(wrap(list));
  pages_->setMinimumHeight(440);
  v->addWidget(pages_, 1);

  // Pill tints are taken from the current style each time rebuild() runs, so a theme change needs
  // a full pass to recolour the chips.
  kit::onThemeChange(this, [this] { rebuild(); });
  rebuild();
  scope_.spawn(loadCustomItems(), this);
  scope_.spawn(loadAiConfig(), this);
}

// Creates the upload tab once, in the order the user goes through it: channel, picture, clue,
// analysis, result. Texts that depend on the bank or the progress stay empty here, and rebuild()
// also decides which of the pick card, preview and result card are visible.
void ImageArchiverDialog::buildUploadTab(QWidget* tab) {
  auto* v = new QVBoxLayout(tab);
  v->setContentsMargins(0, 0, 6, 0);
  v->setSpacing(10);
  channelStrip_ = new QPushButton(tab);
  channelStrip_->setObjectName(QStringLiteral("archiverChannelStrip"));
  channelStrip_->setFlat(true);
  channelStrip_->setFont(kit::kitFont({12.5, 500}));
  connect(channelStrip_, &QPushButton::clicked, this, [this] { showChannelDialog(false); });
  v->addWidget(channelStrip_);

  pickCard_ = new QWidget(tab);
  pickCard_->setObjectName(QStringLiteral("archiverPickCard"));
  pickCard_->setCursor(Qt::PointingHandCursor);
  pickCard_->installEventFilter(this);  // a tap beside the buttons picks from the library
  auto* pc = new QVBoxLayout(pickCard_);
  pc->addWidget(archText(QStringLiteral("点击选取或拍摄医学影像切片"), pickCard_, 14, 600));
  pc->addWidget(archText(QStringLiteral("支持 CT、MRI、X光胸腹片、超声、病理切片等高清图像"), pickCard_, 12, 400, true));
  auto* pickRow = new QHBoxLayout();
  pickLibrary_ = archWide(QStringLiteral("相册选择"), pickCard_);
  pickLibrary_->setObjectName(QStringLiteral("archiverPickLibrary"));
  connect(pickLibrary_, &QPushButton::clicked, this, [this] { pick(false); });
  pickCamera_ = archWide(QStringLiteral("拍照录入"), pickCard_);
  pickCamera_->setObjectName(QStringLiteral("archiverPickCamera"));
  // Without a camera the button is only hidden, so the pointer stays valid and the library button
  // gets the row to itself.
  pickCamera_->setVisible(deps_.cameraAvailable);
  connect(pickCamera_, &QPushButton::clicked, this, [this] { pick(true); });
  pickRow->addWidget(pickLibrary_);
  pickRow->addWidget(pickCamera_);
  pc->addLayout(pickRow);
  v->addWidget(pickCard_);

  preview_ = new QWidget(tab);
  auto* pv = new QHBoxLayout(preview_);
  pv->setContentsMargins(0, 0, 0, 0);
  previewImage_ = new QLabel(preview_);
  previewImage_->setObjectName(QStringLiteral("archiverPreview"));
  // The same 180 pixels as the box that rebuild() fits the picture into; change both together.
  previewImage_->setFixedHeight(180);
  previewImage_->setAlignment(Qt::AlignCenter);
  pv->addWidget(previewImage_, 1);
  auto* corner = new QVBoxLayout();
  auto* again = new QToolButton(preview_);
  again->setObjectName(QStringLiteral("archiverPickAgain"));
  again->setText(QStringLiteral("↻"));
  again->setToolTip(QStringLiteral("重新选择"));
  // Picking again goes to the library, also when the first picture came from the camera. If the
  // user cancels, the present picture and result stay.
  connect(again, &QToolButton::clicked, this, [this] { pick(false); });
  remove_ = new QToolButton(preview_);
  remove_->setObjectName(QStringLiteral("archiverRemove"));
  remove_->setText(QStringLiteral("✕"));
  remove_->setToolTip(QStringLiteral("移除图片"));
  connect(remove_, &QToolButton::clicked, this, [this] { removePicture(); });
  corner->addWidget(again);
  corner->addWidget(remove_);
  corner->addStretch(1);
  pv->addLayout(corner);
  v->addWidget(preview_);

  v->addWidget(archText(QStringLiteral("临床线索 / 补充描述（选填）"), tab, 13, 600));
  hint_ = new QLineEdit(tab);
  hint_->setObjectName(QStringLiteral("archiverHint"));
  hint_->setPlaceholderText(QStringLiteral("例：病例突发胸痛咳嗽2天 / 头颅增强MRI等"));
  v->addWidget(hint_);
  analyse_ = archWide({}, tab);
  analyse_->setObjectName(QStringLiteral("archiverAnalyse"));
  // The click only spawns the coroutine; runAiAnalysis() checks for itself whether there is a
  // picture and a usable channel.
  connect(analyse_, &QPushButton::clicked, this, [this] { scope_.spawn(runAiAnalysis(), this); });
  v->addWidget(analyse_);

  resultCard_ = new QWidget(tab);
  resultCard_->setObjectName(QStringLiteral("archiverResult"));
  auto* rc = new QVBoxLayout(resultCard_);
  rc->setContentsMargins(0, 6, 0, 0);
  rc->setSpacing(8);
  auto* headRow = new QHBoxLayout();
  heading_ = archText({}, resultCard_, 14, 700);
  heading_->setObjectName(QStringLiteral("archiverHeading"));
  headRow->addWidget(heading_, 1);
  headRow->addWidget(archText(QStringLiteral("支持下方微调修改"), resultCard_, 11.5, 400, true));
  rc->addLayout(headRow);
  notice_ = archText({}, resultCard_, 12.5, 500);
  notice_->setObjectName(QStringLiteral("archiverNotice"));
  rc->addWidget(notice_);
  auto* targetRow = new QHBoxLayout();
  targetRow->addWidget(archText(QStringLiteral("归档目标："), resultCard_, 13, 600));
  for (BankKind bank : kTargets) {
    QPushButton* b = archChip(textsOf(bank).chip, resultCard_);
    b->setObjectName(QStringLiteral("archiverTarget_") + traitsOf(bank).word);
    connect(b, &QPushButton::clicked, this, [this, bank] { setTarget(bank); });
    // Chips are stored under the enumerator's value, not the position in kTargets, so the BankKind
    // values must stay within the array. listChips_ and lists_ are indexed the same way.
    targetChips_[size_t(bank)] = b;
    targetRow->addWidget(b);
  }
  targetRow->addStretch(1);
  rc->addLayout(targetRow);
  auto* chapterRow = new QHBoxLayout();
  chapterLabel_ = archText({}, resultCard_, 13, 600);
  chapterRow->addWidget(chapterLabel_);
  // Created without a parent because it is handed to the dropdown as its face. The pointer is kept
  // since rebuild() writes the chosen chapter's name into this label itself.
  dropdownFace_ = archText({}, nullptr, 13, 600);
  dropdownFace_->setObjectName(QStringLiteral("archiverChapterFace"));
  dropdown_ = new kit::GlassDropdownButton({}, {}, dropdownFace_, std::nullopt, kit::GlassDropdownOptions{240, 32, false, 320.0},
                                           resultCard_);
  // The entry's key arrives as a QVariant. chooseChapter() ends in rebuild(), which sets the items
  // and value of this same dropdown while its signal is still being handled.
  connect(dropdown_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& key) { chooseChapter(key.toString()); });
  chapterRow->addWidget(dropdown_, 1);
  rc->addLayout(chapterRow);
  // Creates one labelled input row and stores both widgets through the references, so the members
  // are usable as soon as the call returns. The fixed label width lines the three inputs up
  // although the label texts change with the bank.
  auto fieldRow = [&](QLabel*& label, QLineEdit*& field, const char* name) {
    auto* row = new QHBoxLayout();
    label = archText({}, resultCard_, 13, 600);
    label->setFixedWidth(84);
    field = new QLineEdit(resultCard_);
    field->setObjectName(QLatin1String(name));
    row->addWidget(label);
    row->addWidget(field, 1);
    rc->addLayout(row);
  };
  fieldRow(topicLabel_, topic_, "archiverTopic");
  fieldRow(diagnosisLabel_, diagnosis_, "archiverDiagnosis");
  fieldRow(featuresLabel_, features_, "archiverFeatures");
  notesLabel_ = archText({}, resultCard_, 13, 600);
  rc->addWidget(notesLabel_);
  notes_ = new QPlainTextEdit(resultCard_);
  notes_->setObjectName(QStringLiteral("archiverNotes"));
  notes_->setFixedHeight(56);
  rc->addWidget(notes_);
  archive_ = archWide({}, resultCard_);
  archive_->setObjectName(QStringLiteral("archiverArchive"));
  connect(archive_, &QPushButton::clicked, this, [this] { scope_.spawn(saveAndArchive(), this); });
  rc->addWidget(archive_);
  v->addWidget(resultCard_);
  v->addStretch(1);
}

// Creates the fixed frame of the list tab: a loading line, an empty text, a header with the bank
// chips, and the column for the rows. rebuildList() shows the parts that fit the state and is the
// only place that fills the column.
void ImageArchiverDialog::buildListTab(QWidget* tab) {
  auto* v = new QVBoxLayout(tab);
  v->setContentsMargins(0, 0, 6, 0);
  v->setSpacing(10);
  listLoading_ = archText(QStringLiteral("正在载入…"), tab, 13, 500, true);
  listLoading_->setAlignment(Qt::AlignCenter);
  v->addWidget(listLoading_);
  empty_ = archText(QStringLiteral("暂无已归档切片\n在「添加与 AI 识图归档」上传并识别切片后，将显示在此处"), tab, 13, 500, true);
  empty_->setObjectName(QStringLiteral("archiverEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  v->addWidget(empty_);
  listHeader_ = new QWidget(tab);
  auto* h = new QHBoxLayout(listHeader_);
  h->setContentsMargins(0, 0, 0, 0);
  for (BankKind bank : kTargets) {
    QPushButton* b = archChip({}, listHeader_);
    b->setObjectName(QStringLiteral("archiverList_") + traitsOf(bank).word);
    connect(b, &QPushButton::clicked, this, [this, bank] { setListCategory(bank); });
    listChips_[size_t(bank)] = b;
    h->addWidget(b);
  }
  h->addStretch(1);
  study_ = new QPushButton(listHeader_);
  study_->setObjectName(QStringLiteral("archiverStudy"));
  connect(study_, &QPushButton::clicked, this, [this] { startStudy(); });
  h->addWidget(study_);
  v->addWidget(listHeader_);
  listColumn_ = new QWidget(tab);
  // Kept as a member because rebuildList() empties and refills this layout, while the column
  // widget around it stays.
  listRows_ = new QVBoxLayout(listColumn_);
  listRows_->setContentsMargins(0, 0, 0, 0);
  listRows_->setSpacing(8);
  v->addWidget(listColumn_);
  v->addStretch(1);
}

// Makes the whole pick card clickable. A release on one of its buttons is consumed by that button
// and does not get here; one on the card's labels or margins does, since labels pass mouse events
// on to their parent.
bool ImageArchiverDialog::eventFilter(QObject* watched, QEvent* e) {
  if (watched == pickCard_ && e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    pick(false);
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

int ImageArchiverDialog::currentTab() const { return pages_->currentIndex(); }

// Toasts are optional: without a handler in Deps the message is dropped.
void ImageArchiverDialog::toast(const QString& t, kit::ToastKind kind) {
  if (deps_.toast) deps_.toast(t, kind);
}

// The rebuild is needed even when the index stays the same: a click on the active tab toggles its
// checkable chip off, and rebuild() sets it back from the page index.
void ImageArchiverDialog::showTab(int index) {
  pages_->setCurrentIndex(index);
  rebuild();
}

// The old result described the previous picture, so it goes. That hides the result card and stops
// saveAndArchive() until a new result arrives.
void ImageArchiverDialog::setPickedImage(const QString& path) {
  picked_ = path;
  result_.reset();
  rebuild();
}

// Asks the callback for a file and hands it on, shrunk if needed. An empty answer means the user
// cancelled and leaves everything unchanged; an exception is shown as a toast.
void ImageArchiverDialog::pick(bool camera) {
  if (!deps_.pickImage) return;
  std::optional<QString> file;
  try {
    file = deps_.pickImage(camera);
  } catch (const std::exception& e) {
    toast(QStringLiteral("选择图片失败: ") + QString::fromUtf8(e.what()), kit::ToastKind::Error);
    return;
  }
  if (!file) return;
  // Pictures wider than the pick's limit are taken as a scaled JPEG copy.
  QString path = *file;
  QImageReader reader(path);
  const QSize size = reader.size();
  // Without a scratch folder there is nowhere to put a copy, so the original path is used whatever
  // its width.
  if (size.isValid() && size.width() > kMaxPickedWidth && !deps_.scratchFolder.isEmpty()) {
    // The height bound is rounded down, and the + 1 keeps the width as the deciding side. If the
    // limit were 1000, a 3000 x 2000 picture would get the bound 666 without it and come out 999
    // wide; 4000 x 3000 gets 751 and comes out at 1000 x 750.
    reader.setScaledSize(size.scaled(kMaxPickedWidth, size.height() * kMaxPickedWidth / size.width() + 1, Qt::KeepAspectRatio));
    const QImage scaled = reader.read();
    QDir().mkpath(deps_.scratchFolder);
    // A fresh name for each pick, so a new copy does not overwrite an earlier one that an analysis
    // may still be reading.
    const QString copy = QDir(deps_.scratchFolder).filePath(QStringLiteral("picked_") + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".jpg");
    // The path switches to the copy only once it is written; if decoding or saving fails, the
    // original picture is used.
    if (!scaled.isNull() && scaled.save(copy, "JPEG", kPickedJpegQuality)) path = copy;
  }
  setPickedImage(path);
}

// Brings the pick card back. The clue and the texts typed into the form are left alone.
void ImageArchiverDialog::removePicture() {
  picked_.reset();
  result_.reset();
  rebuild();
}

// A chapter key only has meaning within its bank, so a change of target falls back to the first
// chapter of the new bank. The topic, diagnosis and other typed texts are kept.
void ImageArchiverDialog::setTarget(BankKind bank) {
  if (bank == target_) return;
  target_ = bank;
  chapter_ = archiveChapters(bank).front();
  rebuild();
}

// Looks the key up in the current target's list. A key that is not in it leaves chapter_ as it
// was, for instance at a chapter the recognition supplied.
void ImageArchiverDialog::chooseChapter(const QString& key) {
  for (const ArchiveChapter& c : archiveChapters(target_))
    if (c.key == key) chapter_ = c;
  rebuild();
}

// Only the list tab depends on this choice, so the cheaper rebuildList() is enough.
void ImageArchiverDialog::setListCategory(BankKind bank) {
  if (bank == listCategory_) return;
  listCategory_ = bank;
  rebuildList();
}

// Reads the items of all three banks, since the tab label and the list chips show every count. The
// lists are gathered in a local and moved over in one go, so lists_ is never half new. Without a
// library the result is three empty lists and the empty text.
base::Task<> ImageArchiverDialog::loadCustomItems() {
  QPointer<ImageArchiverDialog> self(this);
  loading_ = true;
  rebuildList();
  std::array<std::vector<UserItem>, 3> lists;
  if (deps_.banks)
    for (BankKind bank : kTargets) lists[size_t(bank)] = deps_.banks->userItems(bank).loadItems();
  if (!self) co_return;
  lists_ = std::move(lists);
  loading_ = false;
  rebuild();
}

// Reads the recognition channel's settings at start. The dialog may be closed while this waits,
// hence the check before config_ is written.
base::Task<> ImageArchiverDialog::loadAiConfig() {
  if (!deps_.settings) co_return;
  QPointer<ImageArchiverDialog> self(this);
  auto reading = deps_.settings->config();
  VisionChannelConfig config = co_await std::move(reading);
  if (!self) co_return;
  config_ = std::move(config);
  rebuild();
}

// Sends the picture to the recognition callback and turns the answer into target, chapter and form
// texts. Without a picture the user is warned; with a run in progress or no callback it ends
// silently.
base::Task<> ImageArchiverDialog::runAiAnalysis() {
  if (!picked_) {
    toast(QStringLiteral("请先拍摄或选择一张影像切片图片"), kit::ToastKind::Warning);
    co_return;
  }
  if (analysing_ || !deps_.analyze) co_return;
  QPointer<ImageArchiverDialog> self(this);
  // A quick click can come before loadAiConfig() has finished, so the settings are read here when
  // they are still absent.
  if (!config_ && deps_.settings) {
    auto reading = deps_.settings->config();
    VisionChannelConfig read = co_await std::move(reading);
    if (!self) co_return;
    config_ = std::move(read);
  }
  // The user's own channel needs complete settings. Passing true makes the channel dialog start
  // the analysis again once they are saved.
  if (config_ && !config_->useOfficialAi && !config_->isValid()) {
    showChannelDialog(true);
    co_return;
  }
  analysing_ = true;
  rebuild();
  const QString hint = hint_->text().trimmed();
  std::optional<QString> clue;
  // A clue of nothing but spaces counts as none and is passed as an empty optional.
  if (!hint.isEmpty()) clue = hint;
  // Copied because picked_ can be replaced or reset while the call is awaited.
  const QString file = *picked_;
  std::optional<VisionResult> got;
  bool notConfigured = false;
  QString error;
  // The handlers only write to locals: the dialog may be gone by the time an exception arrives, so
  // anything that touches it waits until self has been checked.
  try {
    auto analysing = deps_.analyze(file, clue);
    got = co_await std::move(analysing);
  } catch (const VisionNotConfigured&) {
    notConfigured = true;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  // Cleared before the outcome is looked at, so the button is enabled again after a failure as
  // well as after a success.
  analysing_ = false;
  if (!got) {
    rebuild();
    if (notConfigured) showChannelDialog(true);
    else toast(QStringLiteral("AI 识图异常: ") + error, kit::ToastKind::Error);
    co_return;
  }
  const VisionResult& r = *got;
  // ECG is tested first, so a result with both flags set goes to the ECG bank; one with neither
  // goes to the atlas. A missing key or name becomes an empty string. The chapter is taken as the
  // recognition gave it and need not be in archiveChapters().
  if (r.isEcg) {
    target_ = BankKind::Ecg;
    chapter_ = {r.ecgSystemKey.value_or(QString()), r.ecgSystemDisplayName.value_or(QString())};
  } else if (r.isPathology) {
    target_ = BankKind::Pathology;
    chapter_ = {r.pathologySystemKey.value_or(QString()), r.pathologySystemDisplayName.value_or(QString())};
  } else {
    target_ = BankKind::Atlas;
    chapter_ = {r.systemKey, r.systemDisplayName};
  }
  // Replaces whatever was typed in these three fields, also on a repeated analysis. The notes are
  // the user's own and are not touched.
  topic_->setText(r.topicName);
  diagnosis_->setText(r.diagnosis);
  features_->setText(r.features);
  // Having a result is what makes rebuild() show the result card and lets saveAndArchive() run.
  result_ = r;
  rebuild();
  if (r.isEcg)
    toast(QStringLiteral("检测到心电图（ECG），已提取波形特征并自动归类至【心电图谱 · %1 · %2】！").arg(chapter_.name, r.topicName),
          kit::ToastKind::Success);
  else if (r.isPathology)
    toast(QStringLiteral("检测到病理标本/切片，已提取组织学特征并自动归类至【病理图谱 · %1 · %2】！").arg(chapter_.name, r.topicName),
          kit::ToastKind::Success);
  else
    toast(QStringLiteral("AI 识图完成，已匹配至【%1 · %2】").arg(r.systemDisplayName, r.topicName), kit::ToastKind::Success);
}

// Files the picture, clears the form, reloads the lists and moves to the list tab. Without a
// picture, a result or a library, or while a save is running, it does nothing.
base::Task<> ImageArchiverDialog::saveAndArchive() {
  if (!picked_ || !result_ || saving_ || !deps_.banks) co_return;
  QPointer<ImageArchiverDialog> self(this);
  // A reference into result_, valid only until the reset further down. Everything needed later,
  // such as the topic for the toast, is therefore copied out before that.
  const VisionResult& r = *result_;
  // A field left blank falls back to the recognised text: a topic of two spaces is saved as
  // r.topicName. What the user typed is trimmed.
  auto orResult = [](const QString& field, const QString& fallback) {
    const QString t = field.trimmed();
    return t.isEmpty() ? fallback : t;
  };
  const QString topic = orResult(topic_->text(), r.topicName);
  const UserItemFields fields = fieldsFrom(r, chapter_, topic, orResult(diagnosis_->text(), r.diagnosis),
                                           orResult(features_->text(), r.features), notes_->toPlainText().trimmed());
  // Copied because target_ can change while the reload is awaited, and the toast must still name
  // the bank the item went to.
  const BankKind bank = target_;
  saving_ = true;
  rebuild();
  Placement where;
  try {
    const UserItem added = deps_.banks->userItems(bank).addItem(fields, *picked_);
    // Has to stand between adding and looking up: with the old catalog still cached, placementOf()
    // could miss the new item.
    deps_.banks->service(bank).invalidateCache();
    where = placementOf(*deps_.banks, bank, added.id);
  } catch (const std::exception& e) {
    // Picture, result and form texts stay as they are, so the user can try again without a new
    // analysis.
    saving_ = false;
    rebuild();
    toast(QStringLiteral("归档保存失败: ") + QString::fromUtf8(e.what()), kit::ToastKind::Error);
    co_return;
  }
  saving_ = false;
  // Empties the upload tab for the next picture; r must not be used from here on.
  picked_.reset();
  result_.reset();
  hint_->clear();
  topic_->clear();
  diagnosis_->clear();
  features_->clear();
  notes_->clear();
  // The list tab opens on the bank that just received the item.
  listCategory_ = bank;
  rebuild();
  auto loading = loadCustomItems();
  // Awaited so that the new item is already in the list when the tab is switched.
  co_await std::move(loading);
  if (!self) co_return;
  // Where the bank shows it: the chapter it landed in, and whether that chapter is new.
  if (where.chapter.isEmpty()) {
    toast(QStringLiteral("切片已保存，但题库里没能找到它，请在「已归档切片库」中查看"), kit::ToastKind::Warning);
  } else {
    // A chapter that holds only the user's own items gets the suffix for a new chapter after its
    // name.
    const QString place = where.created ? where.chapter + QStringLiteral("（新建章节）") : where.chapter;
    if (bank == BankKind::Ecg)
      toast(QStringLiteral("切片已成功归档至【心电图谱 · %1 · %2】！").arg(place, topic), kit::ToastKind::Success);
    else if (bank == BankKind::Pathology)
      toast(QStringLiteral("切片已成功归档至【病理图谱 · %1 · %2】！").arg(place, topic), kit::ToastKind::Success);
    else
      toast(QStringLiteral("切片已成功归档至【%1 · %2】！").arg(place, topic), kit::ToastKind::Success);
  }
  showTab(1);
}

// Removes one filed item, drops the bank's cached catalog so it stops offering the question, and
// reloads the lists. The toast follows the reload, so the row has gone by the time it appears.
void ImageArchiverDialog::deleteItem(BankKind bank, const QString& id) {
  if (!deps_.banks) return;
  deps_.banks->userItems(bank).deleteItem(id);
  deps_.banks->service(bank).invalidateCache();
  QPointer<ImageArchiverDialog> self(this);
  // The lambda captures nothing on purpose: its closure object dies at the end of this statement,
  // while the coroutine may run on. Parameters are copied into the coroutine's frame, so what it
  // needs is passed that way.
  scope_.spawn([](ImageArchiverDialog* d, BankKind b) -> base::Task<> {
    auto loading = d->loadCustomItems();
    co_await std::move(loading);
    d->toast(textsOf(b).deletedToast, kit::ToastKind::Success);
  }(this, bank), this);
}

// Hands the items of the shown bank to the study callback as questions, in list order, with their
// number filled into the title. An empty list or a missing callback does nothing.
void ImageArchiverDialog::startStudy() {
  const std::vector<UserItem>& list = lists_[size_t(listCategory_)];
  if (list.empty() || !deps_.study) return;
  std::vector<BankQuestion> questions;
  for (const UserItem& item : list) questions.push_back(item.toQuestion());
  deps_.study(listCategory_, traitsOf(listCategory_).archiverTitlePattern.arg(list.size()), std::move(questions));
}

// Opens the channel editor on the current settings, or on default ones when none have been read.
// fromTrigger tells that an analysis was stopped for lack of settings and should go on after
// saving.
void ImageArchiverDialog::showChannelDialog(bool fromTrigger) {
  if (!deps_.editChannel) return;
  QPointer<ImageArchiverDialog> self(this);
  // The editor may call back after this dialog has closed, so the callback holds a QPointer and
  // returns early when it is null.
  deps_.editChannel(config_.value_or(VisionChannelConfig{}), [self, fromTrigger](const VisionChannelConfig& saved) {
    if (!self) return;
    self->config_ = saved;
    self->rebuild();
    self->toast(QStringLiteral("AI 识图通道配置已生效！"), kit::ToastKind::Success);
    // Runs after config_ is stored, so the analysis sees the new settings. If they are still
    // incomplete, it opens the editor again. A picture removed in the meantime ends the matter
    // here.
    if (fromTrigger && self->picked_) self->scope_.spawn(self->runAiAnalysis(), self);
  });
}

// Writes the whole state into the existing widgets and can be called at any time after
// construction. Of the input fields it sets only the placeholders, so typed text survives a theme
// change or a new chapter.
void ImageArchiverDialog::rebuild() {
  const kit::KitColors c = kit::styleFor(this).colors;
  const bool official = officialChannel();
  // The branch for the user's own channel reads config_ directly, so officialChannel() may return
  // false only when config_ holds a value.
  channelLine_->setText(official ? QStringLiteral("官方通道：官方高级模型识图") : QStringLiteral("自选通道：") + config_->model);
  channelStrip_->setText(official ? QStringLiteral("当前使用：官方高级模型通道（免配置）")
                                  : QStringLiteral("当前使用自选 AI：%1（点击可切换或修改 Key）").arg(config_->model));
  const qsizetype count = lists_[0].size() + lists_[1].size() + lists_[2].size();
  tabs_[0]->setText(QStringLiteral("添加与 AI 识图归档"));
  tabs_[1]->setText(QStringLiteral("已归档切片库 (%1)").arg(count));
  for (int i = 0; i < 2; ++i) {
    tabs_[size_t(i)]->setChecked(pages_->currentIndex() == i);
    kit::useTintedPill(tabs_[size_t(i)], pages_->currentIndex() == i ? c.primary : c.textCaption);
  }

  pickCard_->setVisible(!picked_);
  preview_->setVisible(picked_.has_value());
  if (picked_) {
    // Decoded again on each pass. The thumbnail covers the box and is then fitted inside it: a
    // 1000 x 1000 picture is read at 520 x 520 and shown at 180 x 180.
    const QPixmap px = archThumb(*picked_, QSize(520, 180));
    previewImage_->setPixmap(px.isNull() ? QPixmap() : px.scaled(QSize(520, 180), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Has to come after setPixmap(), since a QLabel holds either a picture or a text and the later
    // call wins.
    if (px.isNull()) previewImage_->setText(QStringLiteral("无法显示图片"));
  }
  analyse_->setText(analysing_ ? QStringLiteral("AI 正在识图并整理学习要点...")
                               : official ? QStringLiteral("开始 AI 识图与章节归类") : QStringLiteral("调用自选 AI 识图与章节归类"));
  analyse_->setEnabled(picked_.has_value() && !analysing_);

  resultCard_->setVisible(result_.has_value());
  const TargetTexts& t = textsOf(target_);
  heading_->setText(t.heading);
  // Shown only when the recognition moved the picture to a special bank. It follows the result,
  // not target_, so it stays when the user picks another target.
  notice_->setVisible(result_ && (result_->isEcg || result_->isPathology));
  if (result_ && result_->isEcg)
    notice_->setText(QStringLiteral("智能识别：此医学图像为【心电图 ECG】，已自动提取波形特征并为您定位至「心电图谱」对应章节！"));
  else if (result_ && result_->isPathology)
    notice_->setText(QStringLiteral("智能识别：此医学图像为【病理标本/切片】，已自动提取镜下特征并为您定位至「病理图谱」对应篇章！"));
  for (BankKind bank : kTargets) {
    targetChips_[size_t(bank)]->setChecked(bank == target_);
    kit::useTintedPill(targetChips_[size_t(bank)], bank == target_ ? c.primary : c.textCaption);
  }
  chapterLabel_->setText(t.chapterLabel);
  QList<kit::GlassDropdownItem> entries;
  for (const ArchiveChapter& ch : archiveChapters(target_)) entries.append({ch.key, ch.name, {}, {}, {}});
  // The entries are replaced before the value is set, because the key belongs to the new bank's
  // list.
  dropdown_->setItems(entries);
  dropdown_->setValue(chapter_.key);
  dropdown_->setObjectName(QStringLiteral("system_dropdown_") + traitsOf(target_).word);
  // Taken from chapter_ rather than from the entries, so a recognised chapter that is not among
  // them still shows its name.
  dropdownFace_->setText(chapter_.name + QStringLiteral("  ▾"));
  topicLabel_->setText(t.topicLabel);
  topic_->setPlaceholderText(t.topicHint);
  diagnosisLabel_->setText(t.diagnosisLabel);
  diagnosis_->setPlaceholderText(t.diagnosisHint);
  featuresLabel_->setText(t.featuresLabel);
  features_->setPlaceholderText(t.featuresHint);
  notesLabel_->setText(t.notesLabel);
  notes_->setPlaceholderText(t.notesHint);
  archive_->setText(saving_ ? QStringLiteral("正在安全归档...") : t.archiveButton);
  archive_->setEnabled(!saving_);
  rebuildList();
}

// Shows one of three states: loading, nothing filed in any bank, or the header with rows. The
// header stays when only the chosen bank is empty, so the user can switch to another one.
void ImageArchiverDialog::rebuildList() {
  const kit::KitColors c = kit::styleFor(this).colors;
  const bool allEmpty = lists_[0].empty() && lists_[1].empty() && lists_[2].empty();
  listLoading_->setVisible(loading_);
  empty_->setVisible(!loading_ && allEmpty);
  listHeader_->setVisible(!loading_ && !allEmpty);
  listColumn_->setVisible(!loading_ && !allEmpty);
  for (BankKind bank : kTargets) {
    listChips_[size_t(bank)]->setText(QStringLiteral("%1 (%2)").arg(textsOf(bank).listChip).arg(lists_[size_t(bank)].size()));
    listChips_[size_t(bank)]->setChecked(bank == listCategory_);
    kit::useTintedPill(listChips_[size_t(bank)], bank == listCategory_ ? c.primary : c.textCaption);
  }
  const std::vector<UserItem>& list = lists_[size_t(listCategory_)];
  study_->setVisible(!list.empty());
  study_->setText(textsOf(listCategory_).studyButton);
  // A delete button's click can lead here through deleteItem() and the reload, so the row it sits
  // in must not be destroyed on the spot.
  kit::clearLayoutLater(listRows_);
  if (loading_ || allEmpty) return;
  // Other banks have items but this one has none: the column gets a hint for this bank instead of
  // rows.
  if (list.empty()) {
    QString e = listCategory_ == BankKind::Atlas ? QStringLiteral("暂无自建影像切片")
                : listCategory_ == BankKind::Ecg ? QStringLiteral("暂无自建心电图切片\n可通过左侧 AI 识图自动归档心电图")
                                                 : QStringLiteral("暂无自建病理切片\n可通过左侧 AI 识图自动归档病理标本与镜下切片");
    QLabel* l = archText(e, listColumn_, 13, 500, true);
    l->setObjectName(QStringLiteral("archiverCategoryEmpty"));
    l->setAlignment(Qt::AlignCenter);
    listRows_->addWidget(l);
    return;
  }
  const TargetTexts& t = textsOf(listCategory_);
  for (const UserItem& item : list) {
    auto* row = new QWidget(listColumn_);
    row->setObjectName(QStringLiteral("archiverItem_") + item.id);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* thumb = new QLabel(row);
    thumb->setFixedSize(56, 56);
    thumb->setAlignment(Qt::AlignCenter);
    // Only a copy inside the bank's own folder is shown.
    const bool inside = deps_.banks && isInsideFolder(deps_.banks->userFolder(item.kind), item.localImagePath);
    // A path outside the folder, or a file that can't be decoded, gives a null pixmap and the
    // placeholder sign. Otherwise the middle square is cut out: a 1000 x 500 picture is read at
    // 112 x 56 and copied from x = 28.
    const QPixmap px = inside ? archThumb(item.localImagePath, QSize(56, 56)) : QPixmap();
    if (px.isNull()) thumb->setText(QStringLiteral("🖼"));
    else thumb->setPixmap(px.copy(QRect(QPoint((px.width() - 56) / 2, (px.height() - 56) / 2), QSize(56, 56))));
    h->addWidget(thumb);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(archText(item.systemDisplayName, row, 11, 600, true));
    texts->addWidget(archText(item.topicName, row, 14, 700));
    texts->addWidget(archText(t.diagnosisLine + item.diseaseDiagnosis, row, 12));
    texts->addWidget(archText(t.featuresLine + item.featureName, row, 12, 400, true));
    h->addLayout(texts, 1);
    auto* del = new QToolButton(row);
    del->setObjectName(QStringLiteral("archiverDelete"));
    del->setText(QStringLiteral("🗑"));
    del->setToolTip(t.deleteTip);
    del->setAutoRaise(true);
    const BankKind bank = listCategory_;
    // Bank and id are copied for the click handler, because item refers into lists_, which a
    // reload replaces.
    const QString id = item.id;
    connect(del, &QToolButton::clicked, this, [this, bank, id] { deleteItem(bank, id); });
    h->addWidget(del, 0, Qt::AlignTop);
    listRows_->addWidget(row);
  }
}

constexpr int kArchiverWidth = 640;

// Opens the archiver as a glass dialog with a single close button. The builder lambda holds its
// own copy of deps, so it does not depend on this function's arguments still existing when it
// runs.
kit::GlassDialogRoute* showImageArchiverDialog(QWidget* context, ImageArchiverDialog::Deps deps) {
  return kit::openAppGlassDialog(
      context,
      [deps](kit::GlassDialogRoute& route) -> QWidget* {
        auto* archiver = new ImageArchiverDialog(deps);
        // Holds the route by reference, so this button must not be used after the route is gone.
        auto* close = new kit::AppGlassDialogAction(QStringLiteral("关闭"), [&route] { route.close(); });
        close->setObjectName(QStringLiteral("archiverClose"));
        // The archiver brings its own heading, so the alert's title slot is filled with a widget
        // of zero height.
        auto* title = new QWidget();
        title->setFixedHeight(0);
        auto* card = new kit::AppGlassAlertDialog(title, archiver, {close});
        card->setMaximumWidth(kArchiverWidth);  // wider than an alert: the content is 580 wide
        // The same width limit also goes into the route's options below; both have to agree for
        // the card to get its full width.
        return card;
      },
      kit::GlassDialogOptions{true, std::nullopt, kArchiverWidth, std::nullopt});
}

}  // namespace hz::banks
