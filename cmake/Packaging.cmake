# SPDX-FileCopyrightText: 2026 The Quarvel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, built by tools/package with CPack.
option(QUARVEL_DEBIAN_DOCS "Install the copyright and changelog a Debian package carries" OFF)

set(QUARVEL_MAINTAINER "The Quarvel developers <maintainers@quarvel.invalid>" CACHE STRING
    "Maintainer of the Debian package")

if(QUARVEL_DEBIAN_DOCS)
  set(changelog_gz ${CMAKE_BINARY_DIR}/debian/changelog.gz)
  add_custom_command(
    OUTPUT ${changelog_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
    COMMAND sh -c "gzip -9n < '${PROJECT_SOURCE_DIR}/data/debian/changelog' > '${changelog_gz}'"
    DEPENDS ${PROJECT_SOURCE_DIR}/data/debian/changelog
    VERBATIM)
  add_custom_target(quarvel_debian_changelog ALL DEPENDS ${changelog_gz})
  install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${changelog_gz}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarvel)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VENDOR "The Quarvel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multichannel analyser for a USB X-ray detector")
set(CPACK_PACKAGE_DESCRIPTION
    "Quarvel measures X-ray spectra with a detector attached over USB: it sorts the\n"
    "streamed pulse amplitudes into a spectrum of 256 to 4096 channels, keeps the\n"
    "measured time and the dead time, and draws up to 101 curves on one chart.\n"
    "Gaussian peak fits, integrals, baseline correction, element lines and edges,\n"
    "a spectrum calculator and a detector response correction analyse them. A\n"
    "built-in simulated detector stands in for the hardware.\n"
    "\n"
    "The package gives the user logged in at the seat access to the detector\n"
    "through a udev rule, and installs the command-line tool quarvel-cli.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${QUARVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/data/debian/postinst ${PROJECT_SOURCE_DIR}/data/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
