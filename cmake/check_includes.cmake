# Refuses includes that break the layering of one library (run by the build, see hz_library):
#   cmake -DTARGET=<name> -DFILES=<file;...> -DALLOWED=<folder;...>
#         -DCORE=<ON|OFF> -DSHEETS=<ON|OFF> -DPOOLS=<ON|OFF> -DJSONREADS=<ON|OFF>
#         -DWIDGETS=<file listing the QtWidgets header names> -DSTAMP=<file>
#         -P check_includes.cmake
# A library may include its own folders and the folders of the libraries it links; a core
# library may not include any Qt Widgets header; only a library with SHEETS (the kit) may set
# a Qt style sheet; only a library with POOLS (base, whose lanes run every background job)
# may start threads of a pool or of QtConcurrent; only a library with JSONREADS (base, whose
# readers hold the nesting limit) may run a JSON parser of its own over a text. No library
# writes text outside ASCII in a Latin-1 literal (QLatin1String, QLatin1StringView,
# QLatin1Char): its bytes would be read as other characters, so it never equals the text it shows.
set(errors "")
if(CORE)
  file(STRINGS "${WIDGETS}" widget_headers)
endif()
# A rule of one kind of library: a line matching `regex` in a file of a library without
# `allowed` is refused with `message`.
function(refuse_lines allowed regex message)
  if(NOT allowed)
    file(STRINGS "${file}" matched REGEX "${regex}")
    if(matched)
      set(errors "${errors}${file}: ${message}\n" PARENT_SCOPE)
    endif()
  endif()
endfunction()
foreach(file IN LISTS FILES)
  refuse_lines("${SHEETS}" "setStyleSheet[ \t]*\\("
    "sets a style sheet; only the kit writes them (use its looks, kit/ui/box_look.h)")
  refuse_lines("${POOLS}" "QThreadPool|QtConcurrent"
    "runs work on a thread pool or QtConcurrent; background jobs run on the engine's lanes (base/lanes.h)")
  refuse_lines("${JSONREADS}" "(Json|json)::parse[ \t]*\\(|QJsonDocument::fromJson|parseJsonAnyDepth"
    "reads JSON past the nesting limit; read it with base/json.h's parseJson (a mind map with base/json_depth.h's parseDocumentJson)")
  file(STRINGS "${file}" latin1_lines REGEX "QLatin1(String|StringView|Char)" ENCODING UTF-8)
  foreach(line IN LISTS latin1_lines)
    string(REGEX MATCHALL "QLatin1(String|StringView|Char)[ \t]*[({][ \t]*(u8)?(\"([^\"\\\\]|\\\\.)*\"|'([^'\\\\]|\\\\.)*')"
           literals "${line}")
    foreach(literal IN LISTS literals)
      if(literal MATCHES "[^\t -~]")
        string(APPEND errors "${file}: ${literal} holds text outside ASCII in a Latin-1 literal; write it as QStringLiteral or u\"\"\n")
      endif()
    endforeach()
  endforeach()
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(path "${CMAKE_MATCH_1}")
      get_filename_component(dir "${path}" DIRECTORY)
      if(dir STREQUAL "")
        continue()  # generated files next to the source (moc)
      endif()
      list(FIND ALLOWED "${dir}" found)
      if(found EQUAL -1)
        string(APPEND errors "${file}: \"${path}\" is not reachable from ${TARGET} (it links none of ${dir}/)\n")
      endif()
    elseif(CORE AND line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(path "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "^QtWidgets/" "" name "${path}")
      if(NOT name STREQUAL path)
        string(APPEND errors "${file}: <${path}> is a Qt Widgets header in the core library ${TARGET}\n")
      else()
        list(FIND widget_headers "${name}" found)
        if(NOT found EQUAL -1)
          string(APPEND errors "${file}: <${path}> is a Qt Widgets header in the core library ${TARGET}\n")
        endif()
      endif()
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "Layering violations:\n${errors}")
endif()
file(WRITE "${STAMP}" "ok\n")
