# Common settings for every target of the project.
add_library(hz_options INTERFACE)
target_compile_options(hz_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(HZ_WERROR)
  target_compile_options(hz_options INTERFACE -Werror)
endif()
if(HZ_SANITIZE)
  # A UB report fails the test instead of scrolling past.
  target_compile_options(hz_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  target_link_options(hz_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()
target_compile_definitions(hz_options INTERFACE
  QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER
  HZ_APP_FRAME_PREFIX="App"
  HZ_VERSION="${PROJECT_VERSION}" HZ_BUILD_NUMBER="1")
target_include_directories(hz_options INTERFACE ${PROJECT_SOURCE_DIR}/src)

# Everything a UI-free core library may use.
add_library(hz_core_deps INTERFACE)
target_link_libraries(hz_core_deps INTERFACE hz_options
  Qt6::Core Qt6::Gui Qt6::Network Qt6::Sql Qt6::Concurrent
  QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json SQLite::SQLite3 Threads::Threads)

add_library(hz_ui_deps INTERFACE)
target_link_libraries(hz_ui_deps INTERFACE hz_core_deps Qt6::Widgets Qt6::Svg)

if(HZ_PCH)
  add_library(hz_pch_core STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_stub.cpp)
  target_link_libraries(hz_pch_core PRIVATE hz_core_deps)
  target_precompile_headers(hz_pch_core PRIVATE
    <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QTimer>
    <QtCore/QDateTime> <QtCore/QFile> <QtCore/QDir> <QtCore/QPointer> <QtGui/QColor>
    <nlohmann/json.hpp> <functional> <memory> <optional> <string> <vector>)
  add_library(hz_pch_ui STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_stub.cpp)
  target_link_libraries(hz_pch_ui PRIVATE hz_ui_deps)
  target_precompile_headers(hz_pch_ui PRIVATE
    <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QTimer>
    <QtCore/QPointer> <QtGui/QColor> <QtGui/QPainter> <QtWidgets/QWidget> <QtWidgets/QLabel>
    <QtWidgets/QBoxLayout> <nlohmann/json.hpp> <functional> <memory> <optional> <string> <vector>)
endif()

# hz_library(<name> [UI] SOURCES ... [DEPS ...])
# A core library (no UI flag) cannot see QtWidgets: including a widget header is a build error.
function(hz_library name)
  cmake_parse_arguments(ARG "UI" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(ARG_UI)
    target_link_libraries(${name} PUBLIC hz_ui_deps)
    set(pch hz_pch_ui)
  else()
    target_link_libraries(${name} PUBLIC hz_core_deps)
    set(pch hz_pch_core)
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(HZ_PCH)
    target_precompile_headers(${name} REUSE_FROM ${pch})
  endif()
  set_property(GLOBAL APPEND PROPERTY HZ_APP_LIBRARIES ${name})
endfunction()

# hz_test(<name> SOURCES ... LIBS ... [LABELS unit|ui|integration])
function(hz_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE hz_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/printers.h)
  if(HZ_PCH)
    target_precompile_headers(${name} REUSE_FROM hz_pch_ui)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
