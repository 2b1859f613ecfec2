/*
 * Runs a real TovikPage in a host window and lets tests drive it through its widgets. SetUp builds
 * the services on what the base fixture provides, open() wires them and the recording slots into a
 * new page, and TearDown takes everything down in reverse. Tests find widgets by object name, act
 * on them, let events run with settle() or a wait, then read what the slots appended to the shared
 * lists.
 */
#pragma once

// The assistant page in a themed window over the stand-in's chat and history, with a fake
// notebook retrieval and recording slots for the navigator, the pickers and the toasts.
#include "ai/ai_stand_in.h"
#include "engine/command_registry.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/chat/skill_engine.h"
#include "assistant/page_ui/chat_panel.h"
#include "assistant/page_ui/composer.h"
#include "assistant/page_ui/tovik_page.h"
#include "assistant/retrieval/retrieval.h"
#include "kit/kit_test_host.h"
#include "richtext/ui/rich_text_views.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <deque>
#include <memory>
#include <stdexcept>

namespace hz::assistant::test {

using hz::test::waitUntil;

class FakeNotebookRetrieval : public NotebookRetrieval {
 public:
  SourceChunks chunks;
  // Ignores the question and the filters and returns a copy of chunks, so a test fills chunks
  // before it asks.
  base::Task<SourceChunks> queryNotebookChunks(QString, QString, QSet<QString>) override { co_return chunks; }
};

struct OpenedNote {
  NoteTarget note;
  QString targetNodeText;
};

class TovikWorld : public ai::test::AiStandIn {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  void SetUp() override {
    AiStandIn::SetUp();
    ai = std::make_unique<ai::AiService>(chatService());
    chatHistory = std::make_unique<ai::ChatHistoryService>(history());
    skills = std::make_unique<SkillEngine>(prefs.get());
    layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
  }
  // The page goes first because its chat holds raw pointers to the services reset below. A test
  // may delete the page itself, but must then set page to nullptr or reopen, or this deletes it
  // twice.
  void TearDown() override {
    delete page;
    host.reset();
    skills.reset();
    chatHistory.reset();
    ai.reset();
    AiStandIn::TearDown();
  }

  // Can be called again after the old page is deleted: the services, prefs and recorded lists
  // carry over, which is how remembered settings are tested.
  TovikPage* open(TovikPageArgs args = {}) {
    TovikPageDeps d;
    d.commands = &windowCommands;
    d.prefs = prefs.get();
    d.createChat = [this](QObject* owner) {
      AssistantChat::Deps c;
      c.ai = ai.get();
      c.history = chatHistory.get();
      c.prefs = prefs.get();
      c.notebookRetrieval = &retrieval;
      c.skills = skills.get();
      return new AssistantChat(std::move(c), owner);
    };
    d.openNote = [this](TovikPage&, const NoteTarget& note, const QString& text) { opened.push_back({note, text}); };
    d.practiceQuiz = [this](TovikPage&, const PracticeQuizRequest& r) { quizzes.push_back(r); };
    d.saveToNote = [this](TovikPage&, const QString& title, const QString& content) { notes << title << content; };
    // Each pick takes the front of picked: a path is a choice, nullopt a cancelled dialog, and an
    // empty queue throws. The source is recorded first, so failed picks are in picks too.
    d.pickFile = [this](AttachmentSource source, QWidget*) -> base::Task<std::optional<QString>> {
      picks << source;
      if (picked.empty()) throw std::runtime_error("picker closed");
      std::optional<QString> next = picked.front();
      picked.pop_front();
      co_return next;
    };
    // Text and duration share one string, so "x" shown for 2000 ms is kept as "x|2000"; the kind
    // is dropped.
    d.toast = [this](const QString& text, kit::ToastKind, int ms) { toasts << QStringLiteral("%1|%2").arg(text).arg(ms); };
    page = new TovikPage(std::move(args), std::move(d));
    layout->addWidget(page);
    page->show();
    settle();
    return page;
  }

  void resize(int w, int h = 800) {
    host->resize(w, h);
    settle();
  }
  // Several short waits, so that events posted while handling earlier ones get their turn too.
  static void settle() {
    for (int i = 0; i < 3; ++i) QTest::qWait(10);
  }

  // Searches all descendants, hidden ones included, and gives nullptr when no widget has both the
  // name and type T.
  template <class T = QWidget>
  T* part(const char* name, QWidget* in = nullptr) const {
    return (in ? in : static_cast<QWidget*>(page))->findChild<T*>(QString::fromLatin1(name));
  }
  QPlainTextEdit* input() const { return page->composer()->input(); }
  // Types into the input key by key (the test library spells only ASCII keys).
  void type(const QString& text) const {
    for (const QChar ch : text) {
      if (ch.unicode() < 0x80) {
        QTest::keyClick(input(), ch.toLatin1());
      } else {
        QTest::sendKeyEvent(QTest::Click, input(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
      }
    }
  }
  void clickSend() { QTest::mouseClick(part<QPushButton>("chatSend"), Qt::LeftButton); }
  // The turn is over and its rows are shown and laid out (a button of a row not yet placed
  // takes no click).
  bool waitIdleWith(int messages) {
    // Counts questions and answers alike, so one finished turn is 2. The row count is checked
    // before any row is fetched.
    return waitUntil([&] {
      if (page->chat().isLoading() || static_cast<int>(page->chat().messages().size()) != messages ||
          page->chatPanel()->rowCount() != messages)
        return false;
      for (int i = 0; i < messages; ++i) {
        QWidget* row = page->chatPanel()->row(i);
        QWidget* card = row->findChild<QWidget*>(QStringLiteral("answerCard"));
        if (!card) card = row->findChild<QWidget*>(QStringLiteral("userBubble"));
        if (!row->isVisible() || !card || card->width() < 20 || card->height() < 20) return false;
      }
      return true;
    });
  }
  QString answerShown(int row) const {
    auto* body = page->chatPanel()->row(row)->findChild<richtext::ColoredMarkdownBody*>(QStringLiteral("answerBody"));
    return body ? body->content() : QString();
  }

  // Created with the fixture, since SetUp already needs it for the layout; at 1200 pixels a page
  // that isn't embedded opens wide.
  std::unique_ptr<kit::test::Host> host = std::make_unique<kit::test::Host>(false, QSize(1200, 800));
  QVBoxLayout* layout = nullptr;
  std::unique_ptr<ai::AiService> ai;
  std::unique_ptr<ai::ChatHistoryService> chatHistory;
  std::unique_ptr<SkillEngine> skills;
  FakeNotebookRetrieval retrieval;
  TovikPage* page = nullptr;
  std::vector<OpenedNote> opened;
  QStringList notes;
  std::vector<PracticeQuizRequest> quizzes;
  QList<AttachmentSource> picks;
  std::deque<std::optional<QString>> picked;
  QStringList toasts;
};

}  // namespace hz::assistant::test
