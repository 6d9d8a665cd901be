# What `cmake --install` puts where. The program looks for its data in ../share/clocklog
# beside itself first (see src/app/programfiles.cpp), so the tree can be installed under any
# prefix, a package's /usr included.

set(CLOCKLOG_DATA_DESTINATION "${CMAKE_INSTALL_DATADIR}/clocklog")

install(TARGETS clocklog clocklogctl RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/print/clocklog.xls" DESTINATION "${CLOCKLOG_DATA_DESTINATION}/print")
# The template's font, ＭＳ Ｐゴシック, shown in IPAPGothic by fontconfig's users (LibreOffice):
# the file in conf.avail and, as fontconfig packages do, enabled through conf.d.
install(FILES "${PROJECT_SOURCE_DIR}/data/fontconfig/65-clocklog-ms-gothic.conf"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/fontconfig/conf.avail")
install(FILES "${PROJECT_SOURCE_DIR}/data/fontconfig/65-clocklog-ms-gothic.conf"
        DESTINATION "${CMAKE_INSTALL_FULL_SYSCONFDIR}/fonts/conf.d")

# The manual is made by its own target when the build has one; an installation without it is
# still complete enough to run, the help menu's command just finds nothing to open.
set(CLOCKLOG_MANUAL_PDF "${PROJECT_BINARY_DIR}/マニュアル.pdf")
if(TARGET clocklog_manual)
    # `cmake --install` builds nothing itself: the default build must have made the manual.
    add_custom_target(clocklog_manual_for_install ALL)
    add_dependencies(clocklog_manual_for_install clocklog_manual)
    install(FILES "${CLOCKLOG_MANUAL_PDF}" DESTINATION "${CLOCKLOG_DATA_DESTINATION}")
else()
    install(FILES "${CLOCKLOG_MANUAL_PDF}" DESTINATION "${CLOCKLOG_DATA_DESTINATION}" OPTIONAL)
endif()

# The manual pages and the bash completion, made from the command reference
# (tools/manpages). bash-completion loads a file of the command's name on first use.
install(FILES ${CLOCKLOG_MAN_PAGES} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${CLOCKLOG_BASH_COMPLETION}" DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")

# Desktop integration: the menu entry, its icon and the software-centre description, all
# under the application's reverse-domain name so that the running program
# (QGuiApplication::desktopFileName) is matched to them.
install(FILES "${PROJECT_SOURCE_DIR}/data/clocklog.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
        RENAME "${CLOCKLOG_APP_ID}.desktop")

configure_file("${PROJECT_SOURCE_DIR}/data/clocklog.metainfo.xml.in"
               "${PROJECT_BINARY_DIR}/data/${CLOCKLOG_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/data/${CLOCKLOG_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# One drawing serves the windows and the icon theme; fixed sizes are rendered from it for
# desktops and software centres that want bitmaps.
set(CLOCKLOG_APP_ICON_SVG "${PROJECT_SOURCE_DIR}/src/widgets/icons/clocklog.svg")
install(FILES "${CLOCKLOG_APP_ICON_SVG}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
set(CLOCKLOG_APP_ICON_SIZES 48 256)
set(icon_pngs "")
foreach(size IN LISTS CLOCKLOG_APP_ICON_SIZES)
    set(png "${PROJECT_BINARY_DIR}/icons/${size}x${size}/clocklog.png")
    add_custom_command(OUTPUT "${png}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/icons/${size}x${size}"
        COMMAND svgtopng "${CLOCKLOG_APP_ICON_SVG}" "${png}" ${size}
        DEPENDS svgtopng "${CLOCKLOG_APP_ICON_SVG}"
        COMMENT "Rendering the application icon at ${size} pixels"
        VERBATIM)
    list(APPEND icon_pngs "${png}")
    install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(clocklog_icon_pngs ALL DEPENDS ${icon_pngs})
