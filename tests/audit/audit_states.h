#pragma once

// States of pages the audit reaches only by driving them over the sample data: NeuroLab's
// verdicts, banners and practice run, the automation canvas with its library and templates.
#include "audit_entries.h"

#include <vector>

namespace hz::audit {

class AuditedWindow;

std::vector<Entry> stateEntries(AuditedWindow& window);

}  // namespace hz::audit
