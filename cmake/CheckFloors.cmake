# SPDX-FileCopyrightText: 2026 The Quarvel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails the build when a folder of src/ includes from a folder above it. The
# folders are floors, lowest first; a file may include from its own floor and
# from the floors below, never from one above, so that no two folders depend
# on each other.
#   FLOORS      the folders of src/, lowest first, separated by "|"
#   SOURCE_DIR  src/
#   STAMP       written when everything is in order
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" floors "${FLOORS}")
set(bad "")
# A folder without a floor would escape the check.
file(GLOB entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}" AND NOT entry IN_LIST floors)
    string(APPEND bad "\n  ${entry}/ has no floor")
  endif()
endforeach()
foreach(floor IN LISTS floors)
  list(FIND floors "${floor}" rank)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${floor}/*.h" "${SOURCE_DIR}/${floor}/*.cpp")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "\"([a-z_]+)/" _ "${line}")
      set(target "${CMAKE_MATCH_1}")
      list(FIND floors "${target}" target_rank)
      if(target_rank EQUAL -1)
        continue() # a subfolder of the file's own floor, or none of ours
      endif()
      if(target_rank GREATER rank)
        file(RELATIVE_PATH where "${SOURCE_DIR}" "${f}")
        string(APPEND bad "\n  ${where}: ${line} (${floor} is below ${target})")
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Includes run up the floors of src/:${bad}")
endif()
file(WRITE "${STAMP}" "ok\n")
