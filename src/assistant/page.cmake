# page: the assistant page (芮可 tab): its layout, the chat panel and the composer.
list(APPEND HZ_ASSISTANT_CORE_SOURCES core/chat_markup.cpp)
list(APPEND HZ_ASSISTANT_UI_SOURCES ui/tovik_page.cpp ui/chat_panel.cpp ui/composer.cpp)
list(APPEND HZ_ASSISTANT_UI_DEPS hz_accounts_ui hz_quiz_ui)
