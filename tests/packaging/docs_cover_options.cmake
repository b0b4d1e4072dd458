# SPDX-FileCopyrightText: 2026 The Quarvel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Every option the programs' --help texts name appears in the manual page and,
# for quarvel-cli, in the shell completion; every command too.
# -DQUARVEL= -DQUARVEL_CLI= -DMAN_DIR= -DCOMPLETION=
function(help_of out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(read_man file out)
  file(READ ${file} roff)
  # \- is a plain minus; \fB, \fR, \fI switch fonts.
  string(REPLACE "\\-" "-" roff "${roff}")
  string(REGEX REPLACE "\\\\f[BIRP]" "" roff "${roff}")
  set(${out} "${roff}" PARENT_SCOPE)
endfunction()

set(problems)
function(require_options help doc docname)
  string(REGEX MATCHALL "--[a-z][a-z-]*" options "${help}")
  list(REMOVE_DUPLICATES options)
  foreach(o IN LISTS options)
    string(FIND "${doc}" "${o}" at)
    if(at EQUAL -1)
      set(problems ${problems} "${docname} lacks ${o}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

help_of(gui_help ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${QUARVEL} --help)
read_man(${MAN_DIR}/quarvel.1 gui_man)
require_options("${gui_help}" "${gui_man}" quarvel.1)

help_of(cli_help ${QUARVEL_CLI} --help)
read_man(${MAN_DIR}/quarvel-cli.1 cli_man)
file(READ ${COMPLETION} completion)
string(REGEX MATCH "Commands:\n(.*)\n\n" block "${cli_help}")
string(REGEX MATCHALL "\n  [a-z]+" commands "\n${CMAKE_MATCH_1}")
string(REPLACE "\n  " "" commands "${commands}")
if(NOT commands)
  list(APPEND problems "no commands found in quarvel-cli --help")
endif()
foreach(command IN LISTS commands)
  foreach(doc cli_man completion)
    string(FIND "${${doc}}" "${command}" at)
    if(at EQUAL -1)
      list(APPEND problems "${doc} lacks the command ${command}")
    endif()
  endforeach()
  help_of(command_help ${QUARVEL_CLI} ${command} --help)
  require_options("${command_help}" "${cli_man}" "quarvel-cli.1 (${command})")
  require_options("${command_help}" "${completion}" "completion (${command})")
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "documentation out of step with --help:\n  ${text}")
endif()
