/*
 * Makes the card-document editor available as a page of the window. Opening it turns JSON
 * arguments into parameters, gathers the engine's services and wires callbacks for toasts, the
 * review and closing; arguments that name no usable document end in an error toast and no page.
 * Edit leases pass through an adapter that pairs the frame's tokens with the host's.
 */
#include "flashcards/ui/card_doc_editor_ui.h"

#include "accounts/core/account_scope.h"
#include "base/json.h"
#include "base/lanes.h"
#include "base/log.h"
#include "editing/core/edit_lease_client.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/flashcard_service.h"
#include "notes/core/document_recovery_service.h"
#include "seams/core/edit_lease_seam.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"

#include <QHash>

#include <memory>
#include <optional>

namespace hz::flashcards {

namespace {

// The host's edit leases as the editing frame asks for them: the frame names its own token,
// the host hands out another, which is kept for the release.
class CardDocEditLease final : public editing::EditLeaseClient {
 public:
  explicit CardDocEditLease(seams::EditLeaseSeam& seam) : seam_(seam) {}

  // If the frame asks with token "a" and the host grants "b", tokens_ keeps a to b, and a later
  // release of "a" sends "b". A refusal records nothing, so releasing that token does nothing.
  base::Task<bool> acquire(QString key, QString token) override {
    const std::optional<QString> granted = co_await seam_.acquireNew(key);
    if (!granted) co_return false;
    tokens_.insert(token, *granted);
    co_return true;
  }
  // Finishes at once: the release is handed on to the host without waiting for it.
  base::Task<> release(QString key, QString token) override {
    releaseLater(key, token);
    co_return;
  }
  // take() also removes the entry, so a second release of the same token finds an empty string and
  // sends nothing.
  void releaseLater(const QString& key, const QString& token) override {
    const QString held = tokens_.take(token);
    if (!held.isEmpty()) seam_.releaseLater(key, held);
  }

 private:
  seams::EditLeaseSeam& seam_;
  QHash<QString, QString> tokens_;
};

// One per window: it outlives every page that asks it.
struct CardDocLeaseHolder {
  // Null when the engine has no lease seam; the page then gets no lease client.
  std::unique_ptr<CardDocEditLease> lease;
};

// A missing key and a value that is not a string both give an empty string, so callers test only
// for that.
QString jsonText(const base::Json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? base::toQt(it->get<std::string>()) : QString();
}

}  // namespace

// An empty result means a document was named but cannot be opened, while parameters without a doc
// mean a new one. So {} opens a new document, and a "docId" with no store gives nothing. A "doc"
// object wins over "docId".
std::optional<CardDocEditorParams> cardDocEditorParams(const base::Json& args, FlashcardService* cards) {
  CardDocEditorParams p;
  if (!args.is_object()) return p;
  p.category = effectiveCardDocCategory(jsonText(args, "category"));
  if (const auto it = args.find("doc"); it != args.end() && it->is_object()) {
    p.doc = FlashcardDoc::fromJson(*it);
    // A document without an id could never be found again.
    if (p.doc->id.isEmpty()) return std::nullopt;
    return p;
  }
  const QString id = jsonText(args, "docId");
  if (id.isEmpty()) return p;
  if (!cards) return std::nullopt;
  p.doc = cards->getDocById(id);
  if (!p.doc) return std::nullopt;
  return p;
}

void registerCardDocEditor(engine::Engine& engine, engine::ui::WindowUi& ui) {
  engine.services().provide<CardDocLeaseHolder>([](engine::Engine& e) {
    auto holder = std::make_unique<CardDocLeaseHolder>();
    if (auto* seam = e.tryGet<seams::EditLeaseSeam>()) holder->lease = std::make_unique<CardDocEditLease>(*seam);
    return holder;
  });
  ui.registerPage(seams::pages::kFlashcardDocEditor, [](engine::Engine& e, engine::ui::WindowUi& w,
                                                        const base::Json& args) -> std::unique_ptr<QWidget> {
    FlashcardService* cards = e.tryGet<FlashcardService>();
    std::optional<CardDocEditorParams> params = cardDocEditorParams(args, cards);
    if (!params) {
      w.showToast(QStringLiteral("未找到这份闪卡笔记，可能已被删除"), kit::ToastKind::Error);
      return nullptr;
    }
    CardDocEditorServices s;
    s.cards = cards;
    s.prefs = &e.preferences();
    s.commands = &e.get<engine::CommandRegistry>();
    s.recovery = e.tryGet<notes::DocumentRecoveryService>();
    s.lease = e.get<CardDocLeaseHolder>().lease.get();
    s.lane = &e.executor().io();
    engine::Engine* en = &e;
    // Looked up at each call, so a change of account is seen while the page is open.
    s.accountScope = [en] {
      auto* scopes = en->tryGet<accounts::AccountScopedDb>();
      return scopes ? scopes->currentScope() : QStringLiteral("guest");
    };
    engine::ui::WindowUi* ui = &w;
    s.toast = [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
    // The review callback is made before the page exists, so it shares this guarded pointer, which
    // is filled once the page is built and turns null when the page is destroyed.
    auto editor = std::make_shared<QPointer<QWidget>>();
    s.openReview = [ui, editor](const CardDocReviewRequest& r) -> QWidget* {
      base::Json a = base::Json::object();
      a["bookTitle"] = base::toStd(r.bookTitle);
      a["chapterTitle"] = base::toStd(r.chapterTitle);
      a["nodeTitle"] = base::toStd(r.nodeTitle);
      a["docId"] = base::toStd(r.docId);
      if (!ui->hasPage(seams::pages::kFlashcardReview)) {
        ui->showToast(seams::notAvailableYet(QStringLiteral("闪卡复习")));
        return nullptr;
      }
      std::unique_ptr<QWidget> page = ui->createPage(seams::pages::kFlashcardReview, a);
      if (!page) return nullptr;
      QWidget* from = editor->data();
      // The review goes onto the navigator that holds the editor, or onto the root one if the
      // editor is gone or stands in none. With neither, the new page is dropped and the caller
      // gets null.
      engine::ui::Navigator* nav = from ? engine::ui::Navigator::holding(from->parentWidget()) : nullptr;
      if (!nav) nav = ui->rootNavigator();
      if (!nav) return nullptr;
      // Taken before the move, which leaves page empty.
      QWidget* shown = page.get();
      nav->push(std::move(page));
      return shown;
    };
    s.close = [](QWidget* page) {
      // A page that cannot be popped closes the window around it, unless the page is itself that
      // window.
      if (engine::ui::Navigator::popIfTop(page)) return;
      if (QWidget* top = page->window(); top && top != page) top->close();
    };
    auto page = std::make_unique<CardDocEditorPage>(std::move(*params), std::move(s));
    *editor = page.get();
    return page;
  });
}

}  // namespace hz::flashcards
