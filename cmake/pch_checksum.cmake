# Writes <PCH>.sum, the checksum that the compiler cache hashes in place of the whole PCH
# (hundreds of MB) on every unit that uses it (CCACHE_PCH_EXTSUM).
if(NOT EXISTS "${PCH}")
  message(FATAL_ERROR "No precompiled header at ${PCH}")
endif()
file(MD5 "${PCH}" sum)
file(WRITE "${PCH}.sum.tmp" "${sum}\n")
file(RENAME "${PCH}.sum.tmp" "${PCH}.sum")
