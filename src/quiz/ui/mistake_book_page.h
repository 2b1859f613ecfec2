#pragma once

// The mistake book: every question last answered wrongly, as folders per question-bank
// source and per trainer module, each folder by subject, system or category; a folder or a
// group opens its practice page on just those questions, and the book reloads when the
// practice is over.
#include "base/async_scope.h"
#include "base/task.h"
#include "engine/command_binding.h"
#include "engine/engine_fwd.h"
#include "kit/core/toast_kind.h"
#include "quiz/core/mistake_book.h"
#include "quiz/ui/quiz_pages.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace hz::engine::ui {
template <typename Entry>
class KeyedRegistry;
struct TrainerFolderEntry;
}  // namespace hz::engine::ui

namespace hz::quiz {

// Opens a practice page over `from` and returns it (nullptr: nothing opened).
using MistakePracticeOpener = std::function<QWidget*(QWidget* from)>;

struct MistakeGroup {
  QString title;
  int count = 0;
  MistakePracticeOpener open;
};

struct MistakeFolder {
  QString title;
  QString subtitle;
  QString icon;  // a glyph
  QColor color;
  std::vector<MistakeGroup> groups;
  MistakePracticeOpener openAll;  // empty when the folder holds no question
  bool alwaysShow = false;
  // Why the folder cannot hold anything yet (its module is not there); empty otherwise.
  QString unavailableReason;
  int count() const;
};

struct MistakeBookDeps {
  // The bank's mistakes by source; its failure reaches the caller.
  std::function<base::Task<MistakesBySource>()> quizMistakes;
  // The trainers' folders as their areas registered them; null: no trainer module is there.
  const engine::ui::KeyedRegistry<engine::ui::TrainerFolderEntry>* trainers = nullptr;
  // Empty: the player is not there.
  std::function<QWidget*(QWidget* from, QuizPlayerArgs args)> openPlayer;
  // Pushes a page of the book (a folder's page) over `from`.
  std::function<void(QWidget* from, QWidget* page)> push;
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
  // The window's (required).
  engine::CommandRegistry* commands = nullptr;
};

inline const QString kMistakeBookPrefix = QStringLiteral("错题本 · ");
inline const QString kTrainerMissingReason = QStringLiteral("该训练模块尚未接入");

// The folders to show, in order: the question-bank and trainer folders that are always
// listed, then those that hold mistakes.
base::Task<std::vector<MistakeFolder>> loadMistakeFolders(MistakeBookDeps deps);
// The number of every mistake, over all sources.
base::Task<int> countAllMistakes(MistakeBookDeps deps);

// Resolves when `page` is gone (at once for null).
base::Task<> pageClosed(QWidget* page);

// A page of the book: its bar (back, centred title) and its commands, active while shown.
class MistakePage : public QWidget {
  Q_OBJECT
 public:
  MistakePage(engine::CommandRegistry* commands, const QString& scopeName, const QString& title, QWidget* parent);
  ~MistakePage() override;
  engine::CommandScope& commands() { return *commands_; }
  // Leaves the page (the back command).
  void closePage();

 protected:
  QHBoxLayout* bar() const { return bar_; }
  // The button's tooltip is the text with the key the command is bound to now, and follows
  // the user's own keys.
  void keyHint(QAbstractButton* button, const QString& text, const QString& id);
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void showKeyHints();

  std::unique_ptr<engine::CommandScope> commands_;
  QHBoxLayout* bar_ = nullptr;
  struct Hint {
    QPointer<QAbstractButton> button;
    QString text;
    QString id;
  };
  std::vector<Hint> hints_;
  engine::CommandBinding hintBinding_;
};

class MistakeBookPage : public MistakePage {
  Q_OBJECT
 public:
  explicit MistakeBookPage(MistakeBookDeps deps, QWidget* parent = nullptr);
  ~MistakeBookPage() override;

  // Reads every source again; the last load to finish wins.
  void reload();
  // Absent while the first load runs.
  const std::optional<std::vector<MistakeFolder>>& folders() const { return folders_; }
  QString summaryText() const;
  // The card of the folder with this title, or nullptr.
  QWidget* folderCard(const QString& title) const;
  // Opens a folder's page; nothing for an empty folder.
  void openFolder(const QString& title);
  int loadsFinished() const { return loads_; }

 Q_SIGNALS:
  void loaded();

 private:
  base::Task<> load();
  base::Task<> runFolder(MistakeFolder folder);
  void rebuild();

  MistakeBookDeps deps_;
  std::optional<std::vector<MistakeFolder>> folders_;
  int loadSerial_ = 0;
  int loads_ = 0;
  QLabel* summary_ = nullptr;
  QWidget* spinner_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  std::vector<std::pair<QString, QWidget*>> cards_;
  base::AsyncScope scope_;
};

// One folder's groups: its fixed snapshot, closed after every practice run.
class MistakeFolderPage : public MistakePage {
  Q_OBJECT
 public:
  explicit MistakeFolderPage(MistakeFolder folder, engine::CommandRegistry* commands = nullptr, QWidget* parent = nullptr);

  const MistakeFolder& folder() const { return folder_; }
  QWidget* practiseAllButton() const { return all_; }
  // The card of the group with this title, or nullptr.
  QWidget* groupCard(const QString& title) const;

 private:
  base::Task<> practise(MistakePracticeOpener open);

  MistakeFolder folder_;
  QWidget* all_ = nullptr;
  std::vector<std::pair<QString, QWidget*>> cards_;
  base::AsyncScope scope_;
};

}  // namespace hz::quiz
