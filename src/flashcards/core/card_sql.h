#pragma once

// The card database speaks the study stores' SQL layer.
#include "review/core/study_sql.h"

namespace hz::flashcards {

using CardDbError = review::StudyDbError;
using review::execSql;
using review::placeholders;
using review::SqlStatement;
using review::SqlTransaction;
using review::SqlValue;

}  // namespace hz::flashcards
