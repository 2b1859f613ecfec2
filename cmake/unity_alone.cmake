# Sources compiled on their own even with HZ_UNITY (paths from the checkout's root): each
# defines names at file scope that another file of its target defines too, or (the throw
# hook) must come before any other source's code in its unit.
set(HZ_UNITY_ALONE
  tests/accounts/account_pages_test.cpp
  tests/mindmap/editor_page/editor_page_lock_backup_test.cpp
  tests/mindmap/editor_page/editor_page_session_test.cpp
  src/base/throw_record.cpp
  src/pdf/export/qpdf_overlay.cpp
  src/mindmap/layout/tree_layout.cpp
  src/mindmap/store/mind_map_backup_store.cpp
  src/net/backend_account_calls.cpp
  src/richtext/ui/paragraph_settings_dialog.cpp
  src/accounts/core/account_session_service.cpp
  src/accounts/core/phone_verification_service.cpp
  src/kit/ui/color_dropdown_parts.cpp
  src/mindmap/editor/editor_add_commands.cpp
  src/mindmap/model/document_reader.cpp
  src/notes/core/sync_service.cpp
  src/notes/core/document_recovery_service.cpp
  src/notes/core/content_cloud_service.cpp
  src/notes/core/cloud_storage_service.cpp
  src/notes/core/storage_service.cpp
  src/notes/core/storage_upload.cpp
  src/shell/ui/file_open_service.cpp
  src/accounts/ui/account_data_page.cpp
  src/accounts/core/phone_rules.cpp
  src/accounts/core/account_profile_service.cpp
  src/accounts/core/passkey_service.cpp
  src/ai/core/knowledge_tree.cpp
  src/ai/core/document_upload.cpp
  src/docimport/core/ai_parsing_task_manager.cpp
)
