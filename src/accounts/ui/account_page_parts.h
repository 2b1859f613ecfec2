#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace hz::engine::ui { class Navigator; }

namespace hz::accounts {

class AccountButton;

// The top bar of the account pages: a back arrow, the title and an optional action at the
// right end.
class AccountAppBar : public QWidget {
  Q_OBJECT
 public:
  AccountAppBar(const QString& title, QWidget* parent = nullptr);
  // A text action at the right end ("完成").
  AccountButton* addAction(const QString& label);
  void setTitle(const QString& title);
  QString title() const;
  AccountButton* backButton() const { return back_; }

 Q_SIGNALS:
  void backRequested();

 private:
  QLabel* title_ = nullptr;
  AccountButton* back_ = nullptr;
};

// A text straight on the page background, coloured from the theme of the window it is
// shown in (and again whenever that theme changes).
class PageLabel : public QLabel {
 public:
  enum class Tone { Text, Secondary, Faint, Info };
  PageLabel(const QString& text, Tone tone, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void applyTone();
  Tone tone_;
};

// The grey title above a card.
QLabel* sectionTitle(const QString& text, QWidget* parent);
// A grey hint line under a field.
QLabel* hintLabel(const QString& text, QWidget* parent);
// The navigator that shows `page`, or nullptr.
engine::ui::Navigator* navigatorOf(QWidget* page);
// The danger button ("退出登录", "注销账号").
AccountButton* dangerButton(const QString& label, QWidget* parent);

}  // namespace hz::accounts

#include "base/task.h"

#include <QList>
#include <QVariant>

#include <optional>

namespace hz::accounts {

// A button of a dialog built by askDialog: closes the dialog with `value`.
struct DialogChoice {
  QString label;
  QVariant value;
  bool isDefault = false;
  bool isDestructive = false;
};

// A glass alert dialog with a title, a text and buttons; the value of the pressed button,
// or nullopt when it was dismissed (or the context went).
base::Task<std::optional<QVariant>> askDialog(QWidget* context, QString title, QString text, QList<DialogChoice> choices,
                                              bool barrierDismissible = true);

}  // namespace hz::accounts

