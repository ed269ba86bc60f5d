# The Debian package: `cpack -G DEB` from the build folder. It holds what `cmake --install`
# places (the program, its desktop entry, metainfo and icons); the libraries it needs are
# found by dpkg-shlibdeps from the executable itself.
set(CPACK_PACKAGE_NAME norva)
set(CPACK_PACKAGE_VENDOR "The Norva developers")
set(CPACK_PACKAGE_CONTACT "The Norva developers <hello@norva.dev>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Track the time you spend on each day's tasks")
set(CPACK_PACKAGE_DESCRIPTION
    "Norva lives in the tray: a list of tasks per day, one focus timer at a time, and\
 analytics of where the time went.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
