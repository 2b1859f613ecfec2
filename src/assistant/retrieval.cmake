# retrieval: appends to HZ_ASSISTANT_CORE_SOURCES / HZ_ASSISTANT_UI_SOURCES (and their _DEPS).
