# Installs the build into PREFIX, checks the tree and its metadata, then runs PROBE from the
# installed bin/ so that the program's own data lookup is tried on the installed layout.

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command} failed (${rc}):\n${out}\n${err}")
    endif()
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
run("${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix "${PREFIX}")

foreach(file IN ITEMS
        bin/clocklog
        bin/clocklogctl
        share/clocklog/print/clocklog.xls
        share/applications/${APP_ID}.desktop
        share/metainfo/${APP_ID}.metainfo.xml
        share/icons/hicolor/scalable/apps/clocklog.svg
        share/icons/hicolor/48x48/apps/clocklog.png
        share/icons/hicolor/256x256/apps/clocklog.png
        share/man/man1/clocklogctl.1.gz
        share/man/man1/clocklog.1.gz
        share/bash-completion/completions/clocklogctl)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# Both validators come with the test tools (scripts/install-deps.sh --tests).
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
run("${DESKTOP_FILE_VALIDATE}" "${PREFIX}/share/applications/${APP_ID}.desktop")
find_program(APPSTREAMCLI appstreamcli REQUIRED)
run("${APPSTREAMCLI}" validate --no-net --explain "${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml")

file(COPY "${PROBE}" DESTINATION "${PREFIX}/bin")
get_filename_component(probe_name "${PROBE}" NAME)
run("${PREFIX}/bin/${probe_name}")
