#include "materials/ui/materials_dialogs.h"

#include "kit/ui/glass_dialog.h"

#include <QPointer>

namespace hz::materials {

namespace {

base::Task<bool> askTwoWays(QWidget* context, QString title, QString content, QString yes, bool destructive) {
  kit::GlassDialogBuilder builder = [title, content, yes, destructive](kit::GlassDialogRoute& route) -> QWidget* {
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
      if (r) r->close(false);
    });
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto* confirm = new kit::AppGlassDialogAction(
        yes, [r] {
          if (r) r->close(true);
        },
        !destructive, destructive);
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    return new kit::AppGlassAlertDialog(title, content, QList<QWidget*>{cancel, confirm});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, std::move(builder));
  co_return answer && answer->toBool();
}

}  // namespace

base::Task<bool> confirmDeleteDownloadedCopy(QWidget* context, QString sizeText, QString title) {
  const QString content = QStringLiteral("确定删除「") + title + QStringLiteral("」的本地下载文件吗？\n\n可释放约 ") + sizeText +
                          QStringLiteral(" 空间。再次打开时会重新下载，你的批注不会受影响。");
  auto asking = askTwoWays(context, QStringLiteral("删除本地下载"), content, QStringLiteral("删除"), true);
  co_return co_await asking;
}

base::Task<bool> confirmSaveCopy(QWidget* context, QString title, QString subject) {
  const QString content = QStringLiteral("是否将《") + title + QStringLiteral("》另存一份副本到【") + subject +
                          QStringLiteral("】文件夹下？\n\n系统将自动归档大表物理副本并生成对应科目导图笔记，方便在文件夹中随时温习。");
  auto asking = askTwoWays(context, QStringLiteral("↪ 另存副本到科目"), content, QStringLiteral("确认另存"), false);
  co_return co_await asking;
}

}  // namespace hz::materials
