# The Debian package (`make deb`): the programs and what data/ installs, with the
# libraries they need found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zilvart)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zilvart developers")
set(CPACK_PACKAGE_CONTACT ${ZILVART_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "emulator of the Zilvart 4, an 8-bit Z80 home computer")
# The long description, in paragraphs; the summary above is its first line.
set(CPACK_PACKAGE_DESCRIPTION "Runs the Zilvart 4 in real time: a Z80 at 3 MHz, a 16 KB ROM, 16 or 64 KB
of RAM, a 64 x 32 character screen, a keyboard, a one-bit loudspeaker and a
cassette port. The machine starts in BASIC; its ROM and character set are
the project's own work.

Programs load and save on tape, as tape images and as WAV recordings;
snapshots keep the whole machine, and it can go back to any moment of its
last 30 seconds. A monitor with breakpoints and watchpoints looks inside.
zilvart-run runs the machine without a window, from scripts.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZILVART_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZILVART_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds the window system's plugin at run time: no library names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
