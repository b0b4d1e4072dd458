# SPDX-FileCopyrightText: 2026 The Quarvel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails the build when a core file reaches beyond QtCore: a Qt header that
# QtCore does not have, or one of the program's own headers that is not part
# of the core (a form, a hardware backend). The core must stay usable without
# a window.
#   CORE_FILES   files of the core, separated by "|"
#   SOURCE_DIR   the root the program's own includes are relative to
#   QTCORE_DIR   QtCore's include folder
#   STAMP        written when everything is in order
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" files "${CORE_FILES}")
set(bad "")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "<(Q[A-Za-z]+)>")
      if(NOT EXISTS "${QTCORE_DIR}/${CMAKE_MATCH_1}")
        string(APPEND bad "\n  ${f}: ${line}")
      endif()
    elseif(line MATCHES "<Qt([A-Za-z]+)/")
      if(NOT CMAKE_MATCH_1 STREQUAL "Core")
        string(APPEND bad "\n  ${f}: ${line}")
      endif()
    elseif(line MATCHES "qcustomplot|libftdi|ftdi\\.h")
      string(APPEND bad "\n  ${f}: ${line}")
    elseif(line MATCHES "\"([^\"]+)\"")
      if(NOT "${SOURCE_DIR}/${CMAKE_MATCH_1}" IN_LIST files)
        string(APPEND bad "\n  ${f}: ${line} (not a core file)")
      endif()
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Core files must depend on QtCore and core files only:${bad}")
endif()
file(WRITE "${STAMP}" "ok\n")
