#include "mindmap/core/edit_common.h"
