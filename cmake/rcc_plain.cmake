# Runs rcc and drops the comment lines that name absolute source paths.
execute_process(COMMAND "${RCC}" -name "${NAME}" "${QRC}" OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "rcc failed on ${QRC}")
endif()
string(REGEX REPLACE "\n  // /[^\n]*" "" text "${text}")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
