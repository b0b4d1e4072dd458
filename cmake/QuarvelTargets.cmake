# SPDX-FileCopyrightText: 2026 The Quarvel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The program is split into a GUI-free core library (QtCore only) and the GUI
# forms. Each subsystem folder adds its files to one side or the other with the
# two functions below, so a folder never has to touch another folder's list.

function(quarvel_core_sources)
  foreach(src IN LISTS ARGN)
    target_sources(quarvel_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    set_property(GLOBAL APPEND PROPERTY QUARVEL_CORE_FILES ${CMAKE_CURRENT_SOURCE_DIR}/${src})
  endforeach()
endfunction()

function(quarvel_gui_sources)
  foreach(src IN LISTS ARGN)
    target_sources(quarvel_gui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${src})
  endforeach()
endfunction()

# Hardware backends of the detector link (kernel serial port, libftdi1). Kept out
# of the core so that the core links against QtCore and nothing else.
function(quarvel_hw_sources)
  foreach(src IN LISTS ARGN)
    target_sources(quarvel_hw PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${src})
  endforeach()
endfunction()
