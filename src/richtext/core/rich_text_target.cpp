#include "richtext/core/rich_text_target.h"

// The target's meta-object (its changed() signal) is made here.
#include "moc_rich_text_target.cpp"
