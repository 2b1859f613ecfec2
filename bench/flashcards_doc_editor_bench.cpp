// The card-document editor on a document of 5,000 lines: one keystroke as the page takes
// it (the field, the history, the session; the reparse only scheduled), and the reparse
// that follows a one-line edit once the user pauses. Both should stay under a frame (16 ms).
#include "card_document_sample.h"
#include "engine/command_registry.h"
#include "flashcards/core/card_doc_editing.h"
#include "flashcards/ui/card_doc_editor_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

using namespace hz;
using namespace hz::flashcards;

namespace {

void BM_KeystrokeIn5000Lines(benchmark::State& state) {
  FlashcardDoc doc;
  doc.id = QStringLiteral("doc_bench");
  doc.title = QStringLiteral("循环系统");
  doc.category = QStringLiteral("内科");
  doc.content = bench::cardDocumentOf5000Lines();
  CardDocEditorParams params;
  params.doc = doc;
  CardDocEditorServices services;
  services.checkDraftOnShow = false;
  // The page's commands live in the window's registry.
  engine::CommandRegistry registry;
  services.commands = &registry;
  CardDocEditorPage page(params, services);
  page.resize(1000, 800);
  page.show();
  QPlainTextEdit* field = page.contentField();
  field->setFocus();
  QTextCursor c = field->textCursor();
  c.setPosition(static_cast<int>(doc.content.size() / 2));
  field->setTextCursor(c);
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(field, &press);
  }
  if (!page.reparser().isStale()) state.SkipWithError("the keystroke did not schedule a reparse");
}
BENCHMARK(BM_KeystrokeIn5000Lines)->Unit(benchmark::kMicrosecond);

void BM_ReparseAfterOneLineEdit5000Lines(benchmark::State& state) {
  const QString text = bench::cardDocumentOf5000Lines();
  CardDocReparser reparser;
  reparser.parseNow({text, QStringLiteral("内科"), QStringLiteral("doc_bench"), QStringLiteral("循环系统")});
  // A new card line in the middle of the document.
  const qsizetype lineStart = text.indexOf(QLatin1Char('\n'), text.size() / 2) + 1;
  int n = 0;
  for (auto _ : state) {
    QString edited = text;
    edited.insert(lineStart, QStringLiteral("新卡 %1 == 新的解释\n").arg(++n));
    reparser.parseNow({edited, QStringLiteral("内科"), QStringLiteral("doc_bench"), QStringLiteral("循环系统")});
    if (reparser.cards().size() != 4001) state.SkipWithError("wrong card count");
  }
}
BENCHMARK(BM_ReparseAfterOneLineEdit5000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
