#pragma once

// The assistant page (芮可): a top bar over, in a wide window, the left pane, the chat and
// the studio pane side by side with draggable, remembered widths, or, when narrow or
// embedded in another screen, one of the three under a tab bar. The chat's state and turn
// live in the AssistantChat the page owns; the history list, the drawer content, the model
// pill, the skill mentions and the citation openers are slots the caller fills.
#include "assistant/page/chat_markup.h"
#include "base/json.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "seams/ui/home_tab_page.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace hz::base { class AsyncScope; }
namespace hz::engine { class CommandRegistry; class CommandScope; }
namespace hz::platform { class PreferenceStore; }

namespace hz::assistant {

class AssistantChat;
class ChatPanel;
class Composer;
class NarrowTabBar;
class PaneSplitter;
class TovikPage;
class WorkspaceTopBar;

// Construction fields of the page.
struct TovikPageArgs {
  // Put into the input and sent after the first frame.
  std::optional<QString> initialPrompt;
  // Run before a history entry opens or a new chat starts from the home frame's drawer.
  std::function<void()> onCloseDrawer;
  // Embedded in another screen: always the narrow layout.
  bool isEmbedded = false;
  // The top bar's close button; without it the button pops the page's route.
  std::function<void()> onClose;
  bool isFloating = false;
  std::optional<QString> bookTitle, chapterTitle, nodeTitle;
};

// Where an image for the composer comes from. On Linux the album and the camera both open
// the file dialog for pictures.
enum class AttachmentSource { Album, Camera, Document };

// The practice quiz of an answer's follow-up questions.
struct PracticeQuizRequest {
  QString subject;
  QString chapter;
  base::Json questions;
  QString nodeTitle;  // also the window's title
  int displayLastN = 3;
};

struct TovikPageDeps {
  // The window's (required).
  engine::CommandRegistry* commands = nullptr;
  platform::PreferenceStore* prefs = nullptr;  // null: widths are not remembered
  // Makes the chat the page owns (parented to `owner`); required.
  std::function<AssistantChat*(QObject* owner)> createChat;

  // Slots of other parts; each may stay empty.
  std::function<QWidget*(TovikPage& page, QWidget* parent)> buildHistoryList;  // the left pane's list
  // The studio pane's content; with it the right pane starts expanded.
  std::function<QWidget*(TovikPage& page, QWidget* parent)> buildStudioPane;
  std::function<QWidget*(TovikPage& page, QWidget* parent)> buildDrawerContent;
  std::function<QWidget*(TovikPage& page, QWidget* parent)> buildModelPill;
  // The workspace's top bar (subject spaces, all-subjects mode, settings); none: the page's
  // own minimal bar.
  std::function<WorkspaceTopBar*(TovikPage& page, QWidget* parent)> buildTopBar;
  // Installs the skill mention popup on the composer (its popup and key handler).
  std::function<void(TovikPage& page, Composer& composer)> attachSkillMentions;
  // Opens a cited or linked note; `targetNodeText` is the link's text or the cited passage.
  std::function<void(TovikPage& page, const NoteTarget& note, const QString& targetNodeText)> openNote;
  // Opens the PDF annotation reader of a document key.
  std::function<void(TovikPage& page, const QString& documentKey)> openAnnotation;
  // Subject tables, table notes and comparison tables of a citation.
  std::function<void(TovikPage& page, const base::Json& entry)> openTableCitation;
  // The quick-note dialog with a title and content.
  std::function<void(TovikPage& page, const QString& title, const QString& content)> saveToNote;
  std::function<void(TovikPage& page, const PracticeQuizRequest& request)> practiceQuiz;
  // One file, or none when cancelled; throws on a failure. Default: the file dialog.
  std::function<base::Task<std::optional<QString>>(AttachmentSource source, QWidget* parent)> pickFile;
  // Default: the window's toasts.
  std::function<void(const QString& text, kit::ToastKind kind, int durationMs)> toast;
};

class TovikPage : public QWidget, public seams::HomeTabPage {
  Q_OBJECT
 public:
  static constexpr int kWideMinWidth = 900;
  static constexpr double kDefaultLeftWidth = 296, kMinLeftWidth = 200, kMaxLeftWidth = 550;
  static constexpr double kDefaultRightWidth = 306, kMinRightWidth = 220, kMaxRightWidth = 600;
  static inline const QString kPrefLeftWidth = QStringLiteral("tovik_custom_left_width");
  static inline const QString kPrefRightWidth = QStringLiteral("tovik_custom_right_width");

  TovikPage(TovikPageArgs args, TovikPageDeps deps, QWidget* parent = nullptr);
  ~TovikPage() override;

  // seams::HomeTabPage
  void refreshTab(bool force) override;
  QWidget* buildDrawerContent(QWidget* parent) override;

  // The editor's ask-AI: blank text is ignored; otherwise it is shown and sent.
  void sendExternalPrompt(const QString& text);
  // A suggested question: into the input, the chat tab shown, sent.
  void askQuestion(const QString& text);

  AssistantChat& chat() const { return *chat_; }
  ChatPanel* chatPanel() const { return panel_; }
  Composer* composer() const;
  engine::CommandScope& commands() const { return *commands_; }
  const TovikPageArgs& args() const { return args_; }

  bool isWide() const;
  double leftPanelWidth() const { return leftWidth_; }
  double rightPanelWidth() const { return rightWidth_; }
  bool leftPanelCollapsed() const { return leftCollapsed_; }
  bool rightPanelCollapsed() const { return rightCollapsed_; }
  int narrowTabIndex() const { return narrowTab_; }
  void setNarrowTabIndex(int index);
  QWidget* leftPane() const { return leftPane_; }
  // The narrow layout's tab bar (hidden in the wide layout).
  NarrowTabBar* narrowTabBar() const { return narrowTabs_; }
  QWidget* studioPane() const { return studioPane_; }
  // Writes both widths to the preferences.
  void savePanelWidths();
  // A splitter drag step (what the splitters call).
  void dragLeftSplitter(double dx);
  void dragRightSplitter(double dx);
  void endSplitterDrag();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void buildCommands();
  void buildTopBar();
  void buildNarrowTabs();
  void layoutPanes();
  void syncFromChat();
  void syncMessages();
  void syncTopBar();
  void runPanelAction(const QString& id, int row);
  void openLink(int row, const QString& text, const QString& href);
  void openCitation(const base::Json& entry);
  void showPicture(const QString& path);
  void showToast(const QString& text, kit::ToastKind kind, int durationMs = -1);
  base::Task<> pick(AttachmentSource source);
  base::Json messageAt(int row) const;

  TovikPageArgs args_;
  TovikPageDeps deps_;
  std::unique_ptr<engine::CommandScope> commands_;
  AssistantChat* chat_ = nullptr;

  QWidget* topBar_ = nullptr;
  WorkspaceTopBar* workspaceBar_ = nullptr;
  QToolButton* toggleLeft_ = nullptr;
  QToolButton* toggleRight_ = nullptr;
  QToolButton* closeButton_ = nullptr;
  QLabel* subjectLabel_ = nullptr;
  NarrowTabBar* narrowTabs_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* leftPane_ = nullptr;
  ChatPanel* panel_ = nullptr;
  QWidget* studioPane_ = nullptr;
  PaneSplitter* leftSplitter_ = nullptr;
  PaneSplitter* rightSplitter_ = nullptr;

  double leftWidth_ = kDefaultLeftWidth;
  double rightWidth_ = kDefaultRightWidth;
  bool leftCollapsed_ = false;
  bool rightCollapsed_ = true;  // expanded once a studio pane is built
  int narrowTab_ = 1;
  bool draggingLeft_ = false;
  bool draggingRight_ = false;
  int actionRow_ = -1;      // the message a row's command acts on
  int actionTile_ = -1;     // the pending file a badge removes
  QString actionText_;      // the suggested question asked, the picture shown
  std::unique_ptr<base::AsyncScope> scope_;
};

// A draggable bar between two panes; shows whether it is being dragged.
class PaneSplitter : public QWidget {
  Q_OBJECT
 public:
  PaneSplitter(std::function<void(double dx)> onDrag, std::function<void()> onEnd, QWidget* parent);
  bool isDragging() const { return dragging_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::function<void(double)> onDrag_;
  std::function<void()> onEnd_;
  bool dragging_ = false;
  double lastX_ = 0;
};

}  // namespace hz::assistant
