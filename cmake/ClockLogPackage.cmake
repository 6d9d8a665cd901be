# `cpack -G DEB` makes a Debian package of what `cmake --install` installs.

set(CPACK_PACKAGE_NAME "clocklog")
set(CPACK_PACKAGE_VENDOR "QUILLMARK")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Attendance recorder (クロックログ)")
set(CPACK_PACKAGE_DESCRIPTION "ClockLog records when employees clock in and out at a shared PC, \
keeps their time cards per pay period, exports card sheets as text or spreadsheets, and backs \
up its Firebird database.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${CLOCKLOG_HOMEPAGE}")
set(CPACK_PACKAGE_CONTACT "QUILLMARK <clocklog@example.jp>" CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The libraries the programs link are found by dpkg-shlibdeps; what they load at run time is
# named here: the embedded Firebird engine and its tools (backup, restore), Qt's own Japanese
# messages, the font the windows ask for, the SVG plugins that draw the icons and the X11
# platform plugin.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, firebird3.0-utils, qt6-translations-l10n, fonts-ipafont-gothic, libqt6svg6, qt6-qpa-plugins")
# The help menu hands the manual to the desktop's PDF viewer through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, evince | pdf-viewer, pcscd, libccid")

include(CPack)
