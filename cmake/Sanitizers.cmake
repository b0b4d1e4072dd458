# SPDX-FileCopyrightText: 2026 The Quarvel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# QUARVEL_SANITIZE builds everything with AddressSanitizer (leak detection
# included) and UndefinedBehaviorSanitizer. UBSan stops at its first report
# instead of printing and going on, so a test that hits undefined behaviour fails.
option(QUARVEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (clang)" OFF)

if(QUARVEL_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUARVEL_SANITIZE needs clang (configure with CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz targets are only as good as the coverage and checks of the code they
# reach: the parsers live in the core, so the whole build is instrumented, not
# just the fuzz programs.
if(QUARVEL_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUARVEL_BUILD_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
