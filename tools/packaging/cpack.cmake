# The Debian package. `cpack -G DEB` run in a built build tree (or `cpack --config
# BUILD/CPackConfig.cmake -B OUT`) packs what `cmake --install` installs, under /usr, as
# brimview_VERSION_ARCH.deb (brimscan_... with BRIM_GUI off, which holds brimscan alone). Its
# Depends are worked out by dpkg-shlibdeps (Debian package dpkg-dev) from the libraries the
# programs link, so they are Debian's own package names.
if(BRIM_GUI)
  set(CPACK_PACKAGE_NAME brimview)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "disk space viewer: where the space on a drive goes")
  set(CPACK_PACKAGE_DESCRIPTION
      "Brimview walks one drive's directory tree and shows the result in windows: an
indented tree map with every directory's own and cumulative size, pie charts of
the largest directories, a bar graph, disk gauges, the largest files and a space
map of the whole drive. Scans are kept in a scan database, so that growth between
two scans can be shown and printed.

The package also holds brimscan, the command-line companion: it scans drives and
prints, compares and exports what their scans hold, for terminals and scripts.")
else()
  set(CPACK_PACKAGE_NAME brimscan)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "where the space on a drive goes, from a terminal")
  set(CPACK_PACKAGE_DESCRIPTION
      "brimscan walks one drive's directory tree, keeps the scan in a scan database and
prints its tree, its largest directories and files, the growth between two scans
and an export as CSV or JSON, for terminals and scripts.")
endif()
set(CPACK_PACKAGE_VENDOR "The Brimview authors")
set(CPACK_PACKAGE_CONTACT "The Brimview authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build's debugging information stays in the build tree.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
