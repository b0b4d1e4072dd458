# SPDX-FileCopyrightText: 2026 The Quarvel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh prefix and checks that every file a desktop,
# udev and man need is where they look for it.
# -DBUILD_DIR= -DPREFIX= -DBINDIR= -DDATADIR= -DMANDIR= -DUDEVDIR= -DLIBEXECDIR=
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(id io.github.quarvel.Quarvel)
set(expected
  ${BINDIR}/quarvel
  ${BINDIR}/quarvel-cli
  ${LIBEXECDIR}/quarvel/quarvel-report
  ${DATADIR}/quarvel/Help/MCA_help_en.html
  ${DATADIR}/applications/${id}.desktop
  ${DATADIR}/mime/packages/${id}.xml
  ${DATADIR}/metainfo/${id}.metainfo.xml
  ${DATADIR}/icons/hicolor/scalable/apps/${id}.svg
  ${DATADIR}/bash-completion/completions/quarvel-cli
  ${MANDIR}/man1/quarvel.1.gz
  ${MANDIR}/man1/quarvel-cli.1.gz
  ${UDEVDIR}/70-quarvel-detector.rules)
set(missing)
foreach(f IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${f})
    list(APPEND missing ${f})
  endif()
endforeach()
foreach(program ${BINDIR}/quarvel ${BINDIR}/quarvel-cli ${LIBEXECDIR}/quarvel/quarvel-report)
  if(EXISTS ${PREFIX}/${program} AND NOT IS_DIRECTORY ${PREFIX}/${program})
    file(READ ${PREFIX}/${program} magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
      list(APPEND missing "${program} (not a program)")
    endif()
  endif()
endforeach()

# Each bitmap icon must really be of the size its folder names: width and
# height are the two 32-bit words after the PNG signature and IHDR header.
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${PREFIX}/${DATADIR}/icons/hicolor/${size}x${size}/apps/${id}.png)
  if(NOT EXISTS ${png})
    list(APPEND missing ${size}x${size}/apps/${id}.png)
    continue()
  endif()
  file(READ ${png} header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING ${header} 0 8 wh)
  string(SUBSTRING ${header} 8 8 hh)
  math(EXPR w "0x${wh}")
  math(EXPR h "0x${hh}")
  if(NOT w EQUAL size OR NOT h EQUAL size)
    list(APPEND missing "${size}x${size} icon is ${w}x${h}")
  endif()
endforeach()

if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "installed tree in ${PREFIX} lacks:\n  ${text}")
endif()
