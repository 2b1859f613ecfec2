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
if(HZ_STRICT_WIRING)
  # A service looked up but never provided nor declared a seam stops the start-up.
  target_compile_definitions(hz_options INTERFACE HZ_STRICT_WIRING)
endif()
target_include_directories(hz_options INTERFACE ${PROJECT_SOURCE_DIR}/src)

# LLVM's linker: GNU ld spends a second or two on each test program's debug information, lld
# a fraction of that, and links are never served by the compiler cache. scripts/setup installs
# it; without it the default linker is used.
option(HZ_LLD "Link with lld when the compiler accepts -fuse-ld=lld" ON)
if(HZ_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld HZ_HAVE_LLD)
  if(HZ_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Everything a UI-free core library may use.
add_library(hz_core_deps INTERFACE)
target_link_libraries(hz_core_deps INTERFACE hz_options
  Qt6::Core Qt6::Gui Qt6::Network Qt6::Sql Qt6::Concurrent Qt6::Svg
  nlohmann_json::nlohmann_json SQLite::SQLite3 Threads::Threads)

add_library(hz_ui_deps INTERFACE)
target_link_libraries(hz_ui_deps INTERFACE hz_core_deps Qt6::Widgets)

# The names of the Qt Widgets headers: a core library that includes one does not build.
get_target_property(hz_widget_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
set(hz_widget_names "")
foreach(dir IN LISTS hz_widget_dirs)
  if(dir MATCHES "QtWidgets$" AND IS_DIRECTORY "${dir}")
    file(GLOB entries RELATIVE "${dir}" "${dir}/*")
    list(APPEND hz_widget_names ${entries})
  endif()
endforeach()
list(JOIN hz_widget_names "\n" hz_widget_text)
file(WRITE "${CMAKE_BINARY_DIR}/hz_widget_headers.txt" "${hz_widget_text}\n")

# Precompiled headers: one per kind of target, compiled once and reused by every library and
# test of that kind (their flags agree; a disagreement fails the build under -Werror through
# -Winvalid-pch). Only <...> names go in them, so the generated header is the same text in
# every clone and the compiler cache hits on the PCH and on the units that use it; GCC needs
# -fpch-preprocess for the cache to see the PCH at all.
set(hz_pch_std <algorithm> <chrono> <cmath> <functional> <map> <memory> <optional> <stdexcept>
  <string> <utility> <vector>)
set(hz_pch_core_headers ${hz_pch_std}
  <QtCore/QByteArray> <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QHash> <QtCore/QSet>
  <QtCore/QObject> <QtCore/QPointer> <QtCore/QTimer> <QtCore/QDateTime> <QtCore/QElapsedTimer>
  <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QDir> <QtCore/QUrl> <QtCore/QVariant>
  <QtCore/QRegularExpression> <QtCore/QCborMap> <QtCore/QCborArray> <QtCore/QRectF> <QtCore/QPointF>
  <QtGui/QColor> <QtGui/QImage> <QtGui/QPainter> <QtGui/QPainterPath>
  <nlohmann/json.hpp>)
set(hz_pch_ui_headers ${hz_pch_core_headers}
  <QtWidgets/QWidget> <QtWidgets/QApplication> <QtWidgets/QLabel> <QtWidgets/QBoxLayout>
  <QtWidgets/QAbstractButton> <QtWidgets/QLineEdit> <QtWidgets/QScrollArea> <QtGui/QMouseEvent>
  <QtGui/QKeyEvent> <QtCore/QVariantAnimation>)
# Tests: the same, with GoogleTest, Qt Test and the printers every test file starts with.
set(hz_pch_test_headers <support/printers.h> <QtCore/QTemporaryDir> <QtTest/QTest> <QtTest/QSignalSpy>
  <gtest/gtest.h>)

# hz_pch_library(<kind> <headers> LIBS ... [INCLUDES ...]): the carrier of one shared PCH,
# hz_pch_<kind>, and hz_pch_<kind>_sum, which writes the PCH's checksum beside it. Every unit
# that uses the PCH builds after the checksum, so the cache never hashes one older than the PCH.
# The checksum covers what the PCH is made of (the preprocessed headers and the compiler), not
# its bytes, which name the build folder: a fresh clone elsewhere then hits the cache as well.
function(hz_pch_library kind headers)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
  set(name hz_pch_${kind})
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_stub.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  target_precompile_headers(${name} PRIVATE ${headers})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.dir)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" hz_build_type)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(pch ${dir}/cmake_pch.hxx.pch)
  else()
    set(pch ${dir}/cmake_pch.hxx.gch)
  endif()
  set(defs "$<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>")
  # (the system folder stays last, where the compiler looks anyway)
  set(incs "$<FILTER:$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include/?$>")
  add_custom_command(OUTPUT ${pch}.sum
    COMMAND ${CMAKE_CXX_COMPILER} -E -P -w ${CMAKE_CXX20_STANDARD_COMPILE_OPTION} -fPIC
      "$<$<BOOL:${defs}>:-D$<JOIN:${defs},;-D>>" "$<$<BOOL:${incs}>:-I$<JOIN:${incs},;-I>>"
      -x c++ ${dir}/cmake_pch.hxx -o ${pch}.i
    COMMAND ${CMAKE_COMMAND} -DPCH=${pch} -DTEXT=${pch}.i
      "-DCOMPILER=${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${hz_build_type}}"
      -P ${PROJECT_SOURCE_DIR}/cmake/pch_checksum.cmake
    DEPENDS ${pch} ${PROJECT_SOURCE_DIR}/cmake/pch_checksum.cmake COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(${name}_sum DEPENDS ${pch}.sum)
  add_dependencies(${name}_sum ${name})
endfunction()

if(HZ_PCH)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The driver's own -include finds <header>.pch beside the header; unlike CMake's
    # -Xclang forms, the compiler cache sees its path and makes it relative to the checkout.
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(hz_options INTERFACE -fpch-preprocess)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Without a timestamp inside, a rebuilt PCH of the same headers is the same file.
    target_compile_options(hz_options INTERFACE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  hz_pch_library(core "${hz_pch_core_headers}" LIBS hz_core_deps)
  hz_pch_library(ui "${hz_pch_ui_headers}" LIBS hz_ui_deps)
endif()

# hz_use_pch(<target> core|ui|test_core|test_ui): compiles <target> with that shared PCH.
function(hz_use_pch target kind)
  if(HZ_PCH)
    target_precompile_headers(${target} REUSE_FROM hz_pch_${kind})
    add_dependencies(${target} hz_pch_${kind}_sum)
    # The sources include their own moc files, so moc's collected file is nearly always
    # empty: loading the PCH would be all its cost.
    get_target_property(bin ${target} BINARY_DIR)
    set_source_files_properties(${bin}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# hz_unity(<target>): with HZ_UNITY, compiles the target's own .cpp files in batches of
# HZ_UNITY_BATCH, so the Qt, JSON and GoogleTest preamble and their template instances are
# compiled once per batch, not once per file. The batch files include the sources by their
# path in the checkout (not an absolute one), so a clone in another folder still hits the
# compiler cache. A file that cannot share a unit is listed in cmake/unity_alone.cmake.
# The last batch also takes the moc output that no source includes (AUTOMOC's
# mocs_compilation.cpp), which would otherwise be one more unit per target, mostly empty but
# paying the whole preamble of a test.
function(hz_unity target)
  if(NOT HZ_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  get_target_property(bin ${target} BINARY_DIR)
  get_target_property(dir ${target} SOURCE_DIR)
  set(units "")
  foreach(src IN LISTS srcs)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${dir}")
    if(NOT abs MATCHES "^${PROJECT_SOURCE_DIR}/")
      continue()
    endif()
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
    if(rel IN_LIST HZ_UNITY_ALONE)
      continue()
    endif()
    list(APPEND units "${abs}")
  endforeach()
  # A test program gathers the lists of several folders, which may name a shared sample twice.
  list(REMOVE_DUPLICATES units)
  get_target_property(automoc ${target} AUTOMOC)
  list(LENGTH units total)
  if(total EQUAL 0 OR (total EQUAL 1 AND NOT automoc))
    return()
  endif()
  set(batches "")
  set(batch "")
  set(count 0)
  foreach(abs IN LISTS units)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
    string(APPEND batch "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    set_source_files_properties("${abs}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    if(count EQUAL HZ_UNITY_BATCH)
      list(APPEND batches "${batch}")
      set(batch "")
      set(count 0)
    endif()
  endforeach()
  if(automoc)
    if(count EQUAL 0)
      list(POP_BACK batches batch)
    endif()
    # Relative to the batch file, which lies beside the target's autogen folder.
    set_source_files_properties("${bin}/${target}_autogen/mocs_compilation.cpp" TARGET_DIRECTORY ${target}
      PROPERTIES HEADER_FILE_ONLY ON)
    string(APPEND batch "#include \"${target}_autogen/mocs_compilation.cpp\"\n")
    set(count 1)
  endif()
  if(count GREATER 0)
    list(APPEND batches "${batch}")
  endif()
  set(index 0)
  foreach(batch IN LISTS batches)
    set(file "${bin}/${target}_unity_${index}.cpp")
    file(CONFIGURE OUTPUT "${file}" CONTENT "${batch}")
    target_sources(${target} PRIVATE "${file}")
    math(EXPR index "${index} + 1")
  endforeach()
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  # GCC takes every included source for a header and warns of each anonymous-namespace type
  # a class of it uses; in a batch that is every fixture and coroutine frame.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
include(${PROJECT_SOURCE_DIR}/cmake/unity_alone.cmake)

# The layers of the source tree, bottom to top. A library may link only libraries of its own
# layer or below; every feature area shares one layer, in which a library may link only
# libraries defined before it (so the areas' links form no cycle). `scene` (the canvases'
# viewport, grid, gestures and zoom bar) stands on the kit alone; `media` and `practice`
# are shared frames below every area; `app` sits on top.
set(HZ_LAYERS base channel package platform kit scene net engine seams media practice AREA app)

function(hz_layer_of folder out)
  string(REGEX REPLACE "/.*" "" top "${folder}")
  list(FIND HZ_LAYERS "${top}" rank)
  if(rank EQUAL -1)
    list(FIND HZ_LAYERS AREA rank)
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Each header alone: compiled by itself, without the precompiled header, with the flags of
# its library (checking only its syntax), so a header that uses what only the precompiled
# header brings fails here. One stamp per header, remade when the header or anything it
# includes changes; `check_headers` checks them all, and scripts/check-headers the ones a
# change touched. Not part of a build. A header is checked with the library that compiles
# its source, else with the first library of its folder.
function(hz_claim_headers name sources folders)
  foreach(src IN LISTS sources)
    get_filename_component(abs "${src}" ABSOLUTE)
    string(REGEX REPLACE "\\.cpp$" ".h" header "${abs}")
    if(abs MATCHES "\\.cpp$" AND EXISTS "${header}")
      set_property(GLOBAL PROPERTY "HZ_HEADER_OWNER:${header}" ${name})
    endif()
  endforeach()
  foreach(dir IN LISTS folders)
    file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.h")
    foreach(header IN LISTS headers)
      get_property(seen GLOBAL PROPERTY "HZ_HEADER_FIRST:${header}" SET)
      if(NOT seen)
        set_property(GLOBAL PROPERTY "HZ_HEADER_FIRST:${header}" ${name})
        set_property(GLOBAL APPEND PROPERTY HZ_HEADERS "${header}")
      endif()
    endforeach()
  endforeach()
endfunction()

function(hz_finish_header_checks)
  get_property(headers GLOBAL PROPERTY HZ_HEADERS)
  set(stamps "")
  foreach(header IN LISTS headers)
    get_property(owner GLOBAL PROPERTY "HZ_HEADER_OWNER:${header}")
    if(NOT owner)
      get_property(owner GLOBAL PROPERTY "HZ_HEADER_FIRST:${header}")
    endif()
    set(includes "$<TARGET_PROPERTY:${owner},INCLUDE_DIRECTORIES>")
    set(defines "$<TARGET_PROPERTY:${owner},COMPILE_DEFINITIONS>")
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${header}")
    set(stamp "${CMAKE_BINARY_DIR}/header_check/${rel}.ok")
    add_custom_command(OUTPUT "${stamp}"
      COMMAND ${CMAKE_CXX_COMPILER} -std=c++${CMAKE_CXX_STANDARD} -fsyntax-only -w -x c++
              "$<$<BOOL:${defines}>:-D$<JOIN:${defines},;-D>>" "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
              -MD -MF "${stamp}.d" -MT "${stamp}" "${header}"
      COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
      DEPENDS "${header}" DEPFILE "${stamp}.d" COMMAND_EXPAND_LISTS VERBATIM
      COMMENT "Compiling ${rel} alone")
    list(APPEND stamps "${stamp}")
  endforeach()
  add_custom_target(check_headers DEPENDS ${stamps})
endfunction()

# hz_library(<name> [UI] SOURCES ... [DEPS ...])
# A core library (no UI flag) cannot include a Qt Widgets header nor link a UI library, and
# no library includes a folder of a library it does not link: the build checks both.
function(hz_library name)
  cmake_parse_arguments(ARG "UI" "" "SOURCES;DEPS" ${ARGN})
  if(HZ_SHARED_LIBS)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  if(ARG_UI)
    target_link_libraries(${name} PUBLIC hz_ui_deps)
    set(pch ui)
  else()
    target_link_libraries(${name} PUBLIC hz_core_deps)
    set(pch core)
  endif()

  # The folders (relative to src/) that hold this library's files.
  set(own "")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE)
    if(abs MATCHES "^${PROJECT_SOURCE_DIR}/src/")
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/src" "${abs}")
      get_filename_component(dir "${rel}" DIRECTORY)
      list(APPEND own "${dir}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES own)
  list(GET own 0 first)
  hz_layer_of("${first}" rank)

  set(reach ${own})
  foreach(dep IN LISTS ARG_DEPS)
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "${name} links ${dep}, which is not defined before it (feature areas link only areas built before them)")
    endif()
    get_target_property(dep_reach ${dep} HZ_REACH)
    if(dep_reach)
      get_target_property(dep_rank ${dep} HZ_RANK)
      get_target_property(dep_ui ${dep} HZ_UI)
      if(dep_rank GREATER rank)
        message(FATAL_ERROR "${name} (${first}) links ${dep}, a library of a higher layer")
      endif()
      if(dep_ui AND NOT ARG_UI)
        message(FATAL_ERROR "${name} is a core library and links the UI library ${dep}")
      endif()
      list(APPEND reach ${dep_reach})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES reach)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  set_target_properties(${name} PROPERTIES HZ_REACH "${reach}" HZ_RANK ${rank} HZ_UI "${ARG_UI}")

  # The files checked: the sources, their headers, and the headers of the folder that have no
  # source of their own. The check runs whenever one of them changes.
  set(files "")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE)
    if(abs MATCHES "^${PROJECT_SOURCE_DIR}/src/" AND abs MATCHES "\\.cpp$")
      string(REGEX REPLACE "\\.cpp$" ".h" header "${abs}")
      list(APPEND files "${abs}")
      if(EXISTS "${header}")
        list(APPEND files "${header}")
      endif()
    endif()
  endforeach()
  foreach(dir IN LISTS own)
    file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.h")
    foreach(header IN LISTS headers)
      string(REGEX REPLACE "\\.h$" ".cpp" source "${header}")
      if(NOT EXISTS "${source}")
        list(APPEND files "${header}")
      endif()
    endforeach()
  endforeach()
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${name}_layers.stamp")
  if(ARG_UI)
    set(core OFF)
  else()
    set(core ON)
  endif()
  # Style sheets are written by the kit alone; other areas use its looks.
  if(first MATCHES "^kit/")
    set(sheets ON)
  else()
    set(sheets OFF)
  endif()
  # Threads of pools are started by base's lanes alone; other areas run jobs on those. JSON
  # is read by base's readers alone, each within the shared nesting limit.
  if(first STREQUAL "base")
    set(pools ON)
  else()
    set(pools OFF)
  endif()
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DTARGET=${name} "-DFILES=${files}" "-DALLOWED=${reach}"
            -DCORE=${core} -DSHEETS=${sheets} -DPOOLS=${pools} -DJSONREADS=${pools}
            -DWIDGETS=${CMAKE_BINARY_DIR}/hz_widget_headers.txt -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the layering of ${name}" VERBATIM)
  target_sources(${name} PRIVATE "${stamp}")

  hz_use_pch(${name} ${pch})
  hz_unity(${name})
  hz_claim_headers(${name} "${ARG_SOURCES}" "${own}")
  set_property(GLOBAL APPEND PROPERTY HZ_APP_LIBRARIES ${name})
endfunction()

# hz_add_resources(<target> <name> <qrc file> [DEPENDS <generated inputs>...])
# Compiles a resource file without the absolute source paths that rcc writes into its output
# as comments: they would make the compiler cache miss in every new clone. Inputs made by the
# build go in DEPENDS.
function(hz_add_resources target name qrc)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_filename_component(qrc_abs "${qrc}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/qrc_${name}.cpp")
  get_target_property(rcc Qt6::rcc LOCATION)
  execute_process(COMMAND "${rcc}" --list "${qrc_abs}" OUTPUT_VARIABLE listed ERROR_QUIET
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "\n" ";" inputs "${listed}")
  list(APPEND inputs ${ARG_DEPENDS})
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DRCC=$<TARGET_FILE:Qt6::rcc> -DQRC=${qrc_abs} -DNAME=${name} -DOUT=${out}
            -P ${PROJECT_SOURCE_DIR}/cmake/rcc_plain.cmake
    DEPENDS "${qrc_abs}" ${inputs} ${PROJECT_SOURCE_DIR}/cmake/rcc_plain.cmake
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  # Plain data: the PCH would only cost its loading.
  set_source_files_properties("${out}" PROPERTIES SKIP_AUTOGEN ON SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Qt Test's interface defines the absolute source and build folders of each test, which would
# make every test file miss the compiler cache in a new clone; nothing here uses them.
get_target_property(hz_test_defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER hz_test_defs EXCLUDE REGEX "^QT_TESTCASE_")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${hz_test_defs}")

# hz_test(<name> [UI] SOURCES ... LIBS ... [LABELS unit|ui|integration])
# Tests of core libraries run without Qt Widgets; UI tests get a QApplication. The tests of one
# area (the folder under tests/) with the same kind and labels share one program, named after
# them (`mindmap_unit_tests`, `mindmap_ui_tests`, `runner_integration_widgets_tests`): every
# program pays the preamble of Qt, JSON and GoogleTest once per batch of sources and a link of
# its own, so a few large programs build in a fraction of the time of many small ones. <name>
# stays the handle of these sources: hz_test_target(<name> <var>) gives their program, for the
# definitions and dependencies they need.
function(hz_test name)
  cmake_parse_arguments(ARG "UI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  list(SORT ARG_LABELS)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "/.*" "" area "${rel}")
  list(JOIN ARG_LABELS _ kind)
  set(group "${area}_${kind}")
  if(ARG_UI AND NOT "ui" IN_LIST ARG_LABELS)
    string(APPEND group _widgets)
  endif()
  string(APPEND group _tests)
  set(key "${area};${ARG_UI};${ARG_LABELS}")
  if(TARGET ${group})
    get_target_property(held ${group} HZ_TEST_KEY)
    if(NOT held STREQUAL key)
      message(FATAL_ERROR "hz_test(${name}): its program ${group} already holds tests of another kind")
    endif()
  else()
    add_executable(${group})
    set_target_properties(${group} PROPERTIES HZ_TEST_KEY "${key}")
    set_property(GLOBAL APPEND PROPERTY HZ_TEST_PROGRAMS ${group})
    if(ARG_UI)
      set(support hz_test_main_ui)
    else()
      set(support hz_test_main_core)
    endif()
    target_link_libraries(${group} PRIVATE ${support} GTest::gtest GTest::gmock)
    if(HZ_PCH)
      # The test PCH holds the printers.
      if(ARG_UI)
        hz_use_pch(${group} test_ui)
      else()
        hz_use_pch(${group} test_core)
      endif()
    else()
      target_compile_options(${group} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/printers.h)
    endif()
    gtest_discover_tests(${group} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    # Discovery hands its properties on as one flat list, which splits a list of labels; the
    # labels go on in a script of their own, read after the discovered tests.
    set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${group}_labels.cmake")
    file(WRITE "${labels_file}"
      "if(${group}_TESTS)\n  set_tests_properties(\${${group}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
  endif()
  set(sources "")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE)
    list(APPEND sources "${abs}")
  endforeach()
  target_sources(${group} PRIVATE ${sources})
  target_link_libraries(${group} PRIVATE ${ARG_LIBS})
  set_property(GLOBAL PROPERTY HZ_TEST_PROGRAM_OF_${name} ${group})
endfunction()

# hz_tool(<name> SOURCES ... LIBS ... [DEPENDS ...]): a program beside the tests that no test
# runs (screenshots, galleries, a window tour), built only with HZ_BUILD_TOOLS.
function(hz_tool name)
  if(NOT HZ_BUILD_TOOLS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE hz_options ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
endfunction()

# hz_test_target(<name> <var>): the program that holds the tests hz_test(<name> ...) listed.
function(hz_test_target name var)
  get_property(group GLOBAL PROPERTY HZ_TEST_PROGRAM_OF_${name})
  if(NOT group)
    message(FATAL_ERROR "hz_test_target: no tests named ${name}")
  endif()
  set(${var} ${group} PARENT_SCOPE)
endfunction()

# hz_finish_tests(): batches each test program's sources, once all of its folders added theirs.
function(hz_finish_tests)
  get_property(programs GLOBAL PROPERTY HZ_TEST_PROGRAMS)
  foreach(program IN LISTS programs)
    hz_unity(${program})
  endforeach()
endfunction()
