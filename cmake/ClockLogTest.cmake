# add_clocklog_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [GUI] [LABELS <labels...>] [TIMEOUT <s>])
#
# Every test is a QtTest executable linked against the whole program (all layers) and the
# test support library. GUI tests run on the offscreen platform so that nothing appears on a
# desktop and no native dialog can block a run.
function(add_clocklog_test)
    cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;LAUNCHER" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE clocklog_testsupport Qt6::Test ${T_LIBS})
    # LAUNCHER: a command that runs the test inside what it needs (a daemon of its own).
    if(T_LAUNCHER)
        add_test(NAME ${T_NAME} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${T_NAME}>)
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    set(env "QT_QPA_PLATFORM=offscreen" "QT_QPA_PLATFORMTHEME=" "LANG=C.UTF-8"
            "CLOCKLOG_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "CLOCKLOG_BINARY_DIR=${PROJECT_BINARY_DIR}")
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
