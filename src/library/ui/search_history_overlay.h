#pragma once

// The library search's history over the page: a layer over the whole window whose press
// closes it, and under the search field a panel as wide as the field (at most 260 high) with
// a head ("搜索历史", 清空) and one row per past query, newest first, each with its own delete.
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace hz::library {

class SearchHistoryOverlay : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxHeight = 260;
  static constexpr int kGap = 8;

  struct Actions {
    std::function<void(const QString&)> pick;    // a row: the query into the field and searched
    std::function<void(const QString&)> remove;  // a row's delete
    std::function<void()> clear;                 // 清空
    std::function<void()> dismiss;               // a press outside the panel
  };

  // Over `host` (the window's overlay host), following `field`.
  SearchHistoryOverlay(QLineEdit* field, QWidget* host, Actions actions);

  // The rows shown again (newest first).
  void setRecords(const QStringList& records);
  const QStringList& records() const { return records_; }
  QWidget* panel() const { return panel_; }
  QAbstractButton* clearButton() const { return clear_; }
  // The row of an entry and its delete button (nullptr when not shown).
  QWidget* row(const QString& entry) const;
  QAbstractButton* deleteButton(const QString& entry) const;
  // Follows the field: under it, as wide as it.
  void place();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<QLineEdit> field_;
  // The field as the object its events come from: compared, never used, so that an event of
  // a field being destroyed is not read as a line edit's.
  const QObject* fieldObject_ = nullptr;
  Actions actions_;
  QStringList records_;
  QWidget* panel_ = nullptr;
  QAbstractButton* clear_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
};

}  // namespace hz::library
