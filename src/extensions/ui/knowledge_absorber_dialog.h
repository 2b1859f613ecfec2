#pragma once

// "知识碎片吸附器": a pasted fragment, the mode it is written in (a knowledge point into the
// association box, a mnemonic into the mnemonic box, a teacher's highlight as a child topic),
// the nodes it could belong to, and the absorption after a confirmation.
#include "base/async_scope.h"
#include "base/task.h"
#include "extensions/core/knowledge_absorber.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace hz::extensions {

class KnowledgeAbsorberDialog : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    KnowledgeAbsorberService* service = nullptr;
    std::function<void(const QString& text, bool error)> toast;
    std::function<QString()> clipboardText;
    std::function<void()> close;
  };
  static constexpr int kCardRadius = 20;
  explicit KnowledgeAbsorberDialog(Deps deps, QWidget* parent = nullptr);

  static QStringList tags();
  static QString subtitleOf(const QString& tag);
  // What the chosen target is, in a line under the chips: 「联」 and 「散」 said in words.
  static QString hintOf(const QString& tag);
  QString hintText() const;
  static QColor colorOf(const QString& tag);
  static QString scoreText(double score);

  const QString& selectedTag() const { return tag_; }
  void selectTag(const QString& tag);
  QPlainTextEdit* field() const { return field_; }
  QPushButton* searchButton() const { return search_; }
  bool isMatching() const { return matching_; }
  const std::vector<KnowledgeCandidate>& candidates() const { return candidates_; }
  // The result cards, in order.
  QList<QAbstractButton*> candidateCards() const;

  base::Task<> startMatch();
  base::Task<> pasteFromClipboard();
  base::Task<> confirmAndAbsorb(KnowledgeCandidate candidate);

 Q_SIGNALS:
  void resultsShown();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void showResults();

  Deps deps_;
  base::AsyncScope scope_;
  QString tag_;
  bool matching_ = false;
  bool searched_ = false;
  std::vector<KnowledgeCandidate> candidates_;
  std::vector<QAbstractButton*> chips_;
  QPlainTextEdit* field_ = nullptr;
  QPushButton* search_ = nullptr;
  QWidget* results_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* hint_ = nullptr;
  QVBoxLayout* list_ = nullptr;
};

// Opens the dialog over `context`'s window.
void showKnowledgeAbsorberDialog(QWidget* context, KnowledgeAbsorberDialog::Deps deps);

}  // namespace hz::extensions
