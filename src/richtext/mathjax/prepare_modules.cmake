# Installs the pinned MathJax packages once per lock file and patch, into a folder shared by
# every build on this machine, and applies our patch to them. Run with cmake -P.
# In: NPM, PATCH_EXE, SOURCE_DIR, MODULES_DIR.
if(EXISTS "${MODULES_DIR}/ready")
  return()
endif()
string(RANDOM LENGTH 8 suffix)
set(work "${MODULES_DIR}.tmp-${suffix}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
file(COPY "${SOURCE_DIR}/package.json" "${SOURCE_DIR}/package-lock.json" DESTINATION "${work}")
execute_process(COMMAND "${NPM}" ci --ignore-scripts --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE "${work}")
  message(FATAL_ERROR "The formula renderer's MathJax bundle cannot be made: 'npm ci' failed "
    "(exit ${rc}) in ${SOURCE_DIR}. It needs the npm registry, or npm's cache holding the "
    "packages of package-lock.json.")
endif()
execute_process(COMMAND "${PATCH_EXE}" -p1 --forward --batch -s
    -d "${work}/node_modules/mathjax-full" -i "${SOURCE_DIR}/attribute_lookup.patch"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE "${work}")
  message(FATAL_ERROR "The formula renderer's MathJax bundle cannot be made: "
    "attribute_lookup.patch does not apply to the installed mathjax-full.")
endif()
file(TOUCH "${work}/ready")
# Another build may have finished the same folder meanwhile: keep the first.
if(EXISTS "${MODULES_DIR}/ready")
  file(REMOVE_RECURSE "${work}")
else()
  file(REMOVE_RECURSE "${MODULES_DIR}")
  file(RENAME "${work}" "${MODULES_DIR}")
endif()
