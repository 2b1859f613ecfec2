# Writes <PCH>.sum, the checksum that the compiler cache hashes in place of the whole PCH
# (hundreds of MB) on every unit that uses it (CCACHE_PCH_EXTSUM): made from the PCH's
# preprocessed headers (TEXT) and the compiler and flags that built it (COMPILER).
if(NOT EXISTS "${PCH}")
  message(FATAL_ERROR "No precompiled header at ${PCH}")
endif()
file(MD5 "${TEXT}" text)
string(MD5 sum "${COMPILER}\n${text}")
file(REMOVE "${TEXT}")
file(WRITE "${PCH}.sum.tmp" "${sum}\n")
file(RENAME "${PCH}.sum.tmp" "${PCH}.sum")
