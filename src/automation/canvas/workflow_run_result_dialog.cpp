/*
 * Builds the whole dialog once, in the constructor, from a single run record; nothing updates it
 * afterwards. The header shows success or failure, the middle scrolls through the step logs, and
 * the bottom row holds the buttons. The two static label helpers decide the title and whether a
 * way-on button exists, so the widgets hold no rules of their own. The record is shared, and the
 * way-on button passes the same object to the listener.
 */
#include "automation/canvas/workflow_run_result_dialog.h"

#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::automation::canvas {

// Failure is tested first, so a failed run that also has pending study still gets the failure
// title.
QString WorkflowRunResultDialog::titleFor(const WorkflowExecutionRecord& r) {
  if (!r.isSuccess) return QStringLiteral("运行存在异常");
  return r.hasPendingStudy() ? QStringLiteral("内容已准备，学习待继续") : QStringLiteral("工作流已完成");
}

// Pending study wins over outputs: a run with both offers to continue the study. Otherwise three
// outputs give "查看产出（3）". Success plays no part here, so a failed run that left outputs still gets
// the button.
QString WorkflowRunResultDialog::detailLabelFor(const WorkflowExecutionRecord& r) {
  if (r.hasPendingStudy()) return QStringLiteral("继续学习");
  if (!r.outputs.empty()) return QStringLiteral("查看产出（%1）").arg(r.outputs.size());
  return {};
}

// `record` must not be null, since it is dereferenced while the widgets are built. It has been
// moved from by then, so the body reads `record_`.
WorkflowRunResultDialog::WorkflowRunResultDialog(std::shared_ptr<WorkflowExecutionRecord> record, QWidget* parent)
    : QDialog(parent), record_(std::move(record)) {
  setObjectName(QStringLiteral("runResult"));
  setWindowTitle(QStringLiteral("运行结果"));
  resize(460, 520);
  setMaximumSize(480, 600);
  const WorkflowExecutionRecord& r = *record_;
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 20, 20, 20);
  auto* header = new QHBoxLayout;
  const QColor tint = r.isSuccess ? QColor(0x10, 0xB9, 0x81) : QColor(0xEF, 0x44, 0x44);
  auto* icon = kit::sizedLabel(r.isSuccess ? QStringLiteral("✔") : QStringLiteral("!"), 20, true, this);
  icon->setObjectName(QStringLiteral("runIcon"));
  icon->setFixedSize(40, 40);
  icon->setAlignment(Qt::AlignCenter);
  kit::setTextColor(icon, tint);
  header->addWidget(icon);
  auto* titles = new QVBoxLayout;
  auto* title = kit::sizedLabel(titleFor(r), 16, true, this);
  title->setObjectName(QStringLiteral("runTitle"));
  titles->addWidget(title);
  auto* meta = kit::sizedLabel(QStringLiteral("耗时: %1 ms · ").arg(r.elapsed.count()) + r.workflowName, 12, false, this);
  meta->setObjectName(QStringLiteral("runElapsed"));
  kit::followTextColor(meta, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  titles->addWidget(meta);
  header->addLayout(titles, 1);
  auto* close = new QToolButton(this);
  close->setText(QStringLiteral("✕"));
  close->setAutoRaise(true);
  // The cross rejects while the done button accepts; neither emits `openDetail`.
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  header->addWidget(close, 0, Qt::AlignTop);
  col->addLayout(header);
  col->addWidget(kit::thinDivider(this));
  col->addWidget(kit::sizedLabel(QStringLiteral("执行流水线执行日志与产出明细"), 13, true, this));
  auto* scroll = new QScrollArea(this);
  // Lets the log widget take the viewport's width, which the word-wrapped rows need in order to
  // break there.
  scroll->setWidgetResizable(true);
  auto* logs = new QWidget(scroll);
  logs->setObjectName(QStringLiteral("runLogs"));
  auto* list = new QVBoxLayout(logs);
  list->setSpacing(8);
  for (const QString& line : r.stepLogs) {
    auto* row = kit::sizedLabel(QStringLiteral("● ") + line, 13, false, logs);
    row->setWordWrap(true);
    row->setTextInteractionFlags(Qt::TextSelectableByMouse);
    list->addWidget(row);
  }
  // Takes up the spare height, so a few short log lines stay together at the top.
  list->addStretch(1);
  scroll->setWidget(logs);
  col->addWidget(scroll, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  const QString detail = detailLabelFor(r);
  if (!detail.isEmpty()) {
    auto* on = new QPushButton(detail, this);
    on->setObjectName(QStringLiteral("runDetail"));
    on->setFlat(true);
    // The local copy keeps the record alive through the emit without relying on `record_`, and
    // accepting first means the listener runs with this dialog already dismissed.
    connect(on, &QPushButton::clicked, this, [this] {
      auto rec = record_;
      accept();
      Q_EMIT openDetail(rec);
    });
    buttons->addWidget(on);
  }
  auto* done = new QPushButton(QStringLiteral("完成"), this);
  done->setObjectName(QStringLiteral("runDone"));
  kit::useTintedPill(done, QColor(0x10, 0xB9, 0x81));
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(done);
  col->addLayout(buttons);
}

}  // namespace hz::automation::canvas
