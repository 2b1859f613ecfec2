#pragma once

#include "base/task.h"

#include <QString>

class QWidget;

namespace hz::materials {

// Asks before a downloaded catalog PDF is deleted; true only for "删除".
base::Task<bool> confirmDeleteDownloadedCopy(QWidget* context, QString sizeText, QString title);

// Asks before a table's copy goes into its subject folder; true only for "确认另存".
base::Task<bool> confirmSaveCopy(QWidget* context, QString title, QString subject);

}  // namespace hz::materials
