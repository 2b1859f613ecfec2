/*
 * Lists the subjects that have review material and leads from each card to that subject's note
 * list. load() fills subjects_ and rebuild() draws the cards from it, with loading_ deciding
 * between the loading text and the list. A secondary click opens a menu whose commands read
 * menuSubject_. Renaming and deleting wait for the user's answer, show the loading state while the
 * work runs, and bring the pin, which is stored by folder name, into line. The layout and the back
 * button come from the helpers of the note list page.
 */
#include "library/ui/review_subject_list_page.h"

#include "base/async_scope.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/ui/command_menu.h"
#include "kit/ui/refresh_when_shown.h"
#include "kit/ui/study_card_item.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>

namespace hz::library {

// Reduces `kind` to two values: "quiz" stays, and anything else becomes "flashcard". quiz_ goes to
// the subject loader, while kind_ is passed on to the note list page.
ReviewSubjectListPage::ReviewSubjectListPage(QString kind, Deps deps, QWidget* parent)
    : QWidget(parent),
      kind_(isQuizKind(kind) ? QStringLiteral("quiz") : QStringLiteral("flashcard")),
      quiz_(isQuizKind(kind)),
      deps_(std::move(deps)),
      scope_(std::make_unique<base::AsyncScope>(base::AsyncScope::loggingAs(QStringLiteral("[ReviewSubjects] ")))) {
  setObjectName(QStringLiteral("ReviewSubjectListPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 12, 20, 12);
  // `this->` is needed because the local variable `title` already hides the method inside its own
  // initializer.
  auto* title = kit::sizedLabel(this->title(), 18, true, this);
  title->setObjectName(QStringLiteral("reviewSubjectsTitle"));
  kit::followTextColor(title, [](const kit::KitStyle& s) { return s.colors.pageText; });
  auto* bar = new QHBoxLayout();
  bar->addWidget(reviewBackButton(this));
  bar->addWidget(title, 1);
  column->addLayout(bar);
  body_ = buildReviewListBody(this, column, QStringLiteral("reviewSubjectsStatus"), deps_.watch,
                              [this] { scope_->spawn(load(), this); });
  status_ = body_.status;
  list_ = body_.list;
  if (deps_.commands) {
    commands_ = std::make_unique<engine::CommandScope>(*deps_.commands, QStringLiteral("review_subjects"));
    // Passes its arguments on unchanged and supplies the page's command scope as the first one.
    auto add = [this](auto&&... entry) {
      engine::ui::addMenuCommand(*commands_, std::forward<decltype(entry)>(entry)...);
    };
    // An empty name means that no menu has chosen a subject yet. load() drops blank names, so a
    // listed subject always passes this test.
    auto chosen = [this] { return !menuSubject_.name.isEmpty(); };
    // The second argument of togglePin() is the present state, not the wanted one: false here
    // results in a pin.
    add("review_subject_pin", QStringLiteral("置顶"), [this, chosen] { return chosen() && !menuSubject_.isPinned; },
        [this] { togglePin(menuSubject_.name, false); });
    add("review_subject_unpin", QStringLiteral("取消置顶"), [this, chosen] { return chosen() && menuSubject_.isPinned; },
        [this] { togglePin(menuSubject_.name, true); });
    // The name is copied into the coroutine, so choosing another subject later does not affect a
    // rename under way.
    add("review_subject_rename", QStringLiteral("重命名"), chosen,
        [this] { scope_->spawn(renameFolder(menuSubject_.name), this); });
    add("review_subject_delete", QStringLiteral("删除"), chosen,
        [this] { scope_->spawn(deleteFolder(menuSubject_.name), this); });
  }
  rebuild();
  scope_->spawn(load(), this);
}

ReviewSubjectListPage::~ReviewSubjectListPage() = default;

// Offers pin or unpin according to the subject's flag, then rename and delete. The callback stores
// a copy of the subject for the commands.
QMenu* ReviewSubjectListPage::subjectMenu(const notes::FolderEntry& subject) {
  if (!commands_) return nullptr;
  const QStringList ids = {subject.isPinned ? QStringLiteral("review_subject_unpin") : QStringLiteral("review_subject_pin"),
                           QStringLiteral("review_subject_rename"), QStringLiteral("review_subject_delete")};
  return engine::ui::commandMenu(*commands_, ids, this, [this, subject] { menuSubject_ = subject; });
}

// The card subjects are named as the hub's button that opens them: "闪卡复习" is the review
// itself.
QString ReviewSubjectListPage::title() const { return quiz_ ? QStringLiteral("习题复习") : QStringLiteral("导图卡库"); }

// Replaces subjects_ only after the wait succeeded; an exception is logged and the earlier list is
// shown again. loaded() is emitted in both cases while the page exists.
base::Task<> ReviewSubjectListPage::load() {
  QPointer<ReviewSubjectListPage> self(this);
  loading_ = true;
  rebuild();
  try {
    std::vector<notes::FolderEntry> found;
    if (deps_.loadSubjects) found = co_await deps_.loadSubjects(quiz_);
    // Names made up of spaces alone go too. The menu commands take an empty name to mean that
    // nothing is chosen.
    std::erase_if(found, [](const notes::FolderEntry& f) { return f.name.trimmed().isEmpty(); });
    if (self) subjects_ = std::move(found);
  } catch (...) {
    base::logLine(QStringLiteral("Error fetching review subjects: ") + base::describeException(std::current_exception()));
  }
  if (!self) co_return;
  loading_ = false;
  rebuild();
  Q_EMIT loaded();
}

// Clears the cards first, so while loading only the status line is left. Otherwise the cards are
// inserted from index 0, ahead of the stretch that ends the layout.
void ReviewSubjectListPage::rebuild() {
  body_.clear();
  status_->setVisible(loading_ || subjects_.empty());
  status_->setText(loading_ ? QStringLiteral("加载中…") : QStringLiteral("暂无复习内容"));
  if (loading_) return;
  const QColor theme = kit::styleFor(this).colors.primary;
  int at = 0;
  for (const notes::FolderEntry& subject : subjects_) {
    const QString name = subject.name;
    const bool pinned = subject.isPinned;
    auto* card = new kit::StudyCardItem((pinned ? QStringLiteral("📌 ") : QString()) + name, QStringLiteral("📁"), theme,
                                        [this, name] { openSubject(name); }, body_.cardsParent());
    card->setAccessibleName(name);
    // This `at` is the click position and hides the card index outside. QMenu::popup() expects
    // global coordinates, so the card has to deliver them.
    card->setOnSecondaryClick([this, subject](QPoint at) {
      if (QMenu* menu = subjectMenu(subject)) menu->popup(at);
    });
    list_->insertWidget(at++, card);
  }
}

// Works without waiting, as the page is made directly. A missing factory or a null page leaves the
// list as it is.
void ReviewSubjectListPage::openSubject(const QString& name) {
  if (!deps_.nodesPage) return;
  std::unique_ptr<QWidget> page = deps_.nodesPage(name, kind_);
  if (!page) return;
  // A subject whose last note went there leaves the list on the way back.
  // Queued: when the list goes down with the page (the window closing), nothing loads.
  connect(page.get(), &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { scope_->spawn(load(), this); }); });
  // The hook takes over ownership. Without a hook the page is deleted on return.
  if (deps_.hooks.push) deps_.hooks.push(page.release());
}

// `pinned` is the current state, so its opposite is stored. The load that follows fetches the
// subjects with their new pins.
void ReviewSubjectListPage::togglePin(const QString& name, bool pinned) {
  if (deps_.setPinned) deps_.setPinned(name, !pinned);
  scope_->spawn(load(), this);
}

base::Task<> ReviewSubjectListPage::renameFolder(QString name) {
  QPointer<ReviewSubjectListPage> self(this);
  if (!deps_.hooks.askText || !deps_.renameFolder) co_return;
  const auto answer =
      co_await deps_.hooks.askText(this, QStringLiteral("重命名云文件夹"), QStringLiteral("请输入新名称"), name, QStringLiteral("保存"));
  // Cancelled, empty or unchanged input ends the rename before anything is called or the loading
  // state is shown.
  if (!self || !answer || answer->isEmpty() || *answer == name) co_return;
  const QString newName = *answer;
  loading_ = true;
  rebuild();
  bool ok = false;
  try {
    ok = co_await deps_.renameFolder(name, newName);
  } catch (...) {
    base::logLine(QStringLiteral("Error renaming review subject: ") + base::describeException(std::current_exception()));
  }
  if (!self) co_return;
  // subjects_ was not touched, so redrawing it is enough and no load is needed.
  if (!ok) {
    loading_ = false;
    rebuild();
    toast(QStringLiteral("重命名失败，请检查网络或重试"), kit::ToastKind::Error);
    co_return;
  }
  // Moves the pin to the new name. If "A" is pinned and becomes "B", "B" is pinned and then "A" is
  // cleared; if "A" was not pinned, only the clearing runs. The old pin has to be read before it
  // is removed.
  if (deps_.isPinned && deps_.setPinned) {
    if (deps_.isPinned(name)) deps_.setPinned(newName, true);
    deps_.setPinned(name, false);
  }
  co_await load();
}

base::Task<> ReviewSubjectListPage::deleteFolder(QString name) {
  QPointer<ReviewSubjectListPage> self(this);
  if (!deps_.hooks.confirm || !deps_.deleteFolder) co_return;
  const bool yes = co_await deps_.hooks.confirm(
      this, QStringLiteral("确认删除"),
      QStringLiteral("确定要删除 \"%1\" 及其所有的复习卡片和测验记录吗？此操作不可撤销。").arg(name), QStringLiteral("删除"));
  if (!self || !yes) co_return;
  loading_ = true;
  rebuild();
  // Two flags keep three outcomes apart: an exception, a confirmed deletion, and one that returned
  // without the backend's confirmation.
  bool confirmed = false;
  bool failed = false;
  try {
    confirmed = co_await deps_.deleteFolder(name);
  } catch (...) {
    failed = true;
    base::logLine(QStringLiteral("Error deleting review subject: ") + base::describeException(std::current_exception()));
  }
  if (!self) co_return;
  // Pins are stored by name, so one left behind would outlast the folder.
  if (deps_.setPinned) deps_.setPinned(name, false);
  // A local step that failed is said, not left as an endless loading screen.
  if (failed) toast(QStringLiteral("删除失败，请重试"), kit::ToastKind::Error);
  else if (confirmed) toast(QStringLiteral("已成功删除"), kit::ToastKind::Success);
  else toast(QStringLiteral("本地已删除，云端未完全响应"), kit::ToastKind::Normal);
  // Ends the loading state set above and fetches the list anew, whichever of the three outcomes it
  // was.
  co_await load();
}

void ReviewSubjectListPage::toast(const QString& text, kit::ToastKind kind) {
  if (deps_.hooks.toast) deps_.hooks.toast(text, kind);
}

}  // namespace hz::library
