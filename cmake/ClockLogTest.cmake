# add_clocklog_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [GUI] [ZONE] [LABELS <labels...>]
#                   [TIMEOUT <s>])
#
# Every test is a QtTest executable linked against the whole program (all layers) and the
# test support library. GUI tests run on the offscreen platform so that nothing appears on a
# desktop and no native dialog can block a run.
#
# Tests run where the program is used: a Japanese desktop in Japan's time zone, whatever the
# locale and zone of the machine that builds (a CI runner is usually C and UTC). A test marked
# ZONE works with the machine's local time; it is registered a second time as <name>_utc,
# under C.UTF-8 and UTC, so that it holds on a machine left on the defaults as well.

set(CLOCKLOG_TEST_LANG "ja_JP.UTF-8" CACHE STRING "Locale (LANG) the tests run in")
set(CLOCKLOG_TEST_TZ "Asia/Tokyo" CACHE STRING "Time zone (TZ) the tests run in")

# Sets a test's locale and zone. The LC_ variables and LANGUAGE are removed rather than set,
# as on a desktop that names its language in LANG only; one left over from the caller (a CI
# image's LC_ALL=C.UTF-8) would otherwise outrank LANG.
function(clocklog_test_environment test)
    cmake_parse_arguments(E "" "LANG;TZ" "" ${ARGN})
    if(NOT E_LANG)
        set(E_LANG "${CLOCKLOG_TEST_LANG}")
    endif()
    if(NOT E_TZ)
        set(E_TZ "${CLOCKLOG_TEST_TZ}")
    endif()
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "LANG=${E_LANG}" "TZ=${E_TZ}")
    set(unset)
    foreach(variable LC_ALL LC_CTYPE LC_COLLATE LC_MESSAGES LC_NUMERIC LC_TIME LANGUAGE)
        list(APPEND unset "${variable}=unset:")
    endforeach()
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${unset})
endfunction()

# Without the locale generated, LANG=ja_JP.UTF-8 silently falls back to C: say so here, and
# tst_testlocale fails.
execute_process(COMMAND locale -a OUTPUT_VARIABLE clocklog_locales ERROR_QUIET)
string(REPLACE "UTF-8" "utf8" clocklog_locale_name "${CLOCKLOG_TEST_LANG}")
if(NOT clocklog_locales MATCHES "(^|\n)${clocklog_locale_name}(\n|$)")
    message(WARNING "The locale ${CLOCKLOG_TEST_LANG} the tests run in is not generated: "
                    "run scripts/install-deps.sh --tests (or enable it in /etc/locale.gen and run locale-gen).")
endif()

function(add_clocklog_test)
    cmake_parse_arguments(T "GUI;ZONE" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;LAUNCHER" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE clocklog_testsupport Qt6::Test ${T_LIBS})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set(env "QT_QPA_PLATFORM=offscreen" "QT_QPA_PLATFORMTHEME="
            "CLOCKLOG_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "CLOCKLOG_BINARY_DIR=${PROJECT_BINARY_DIR}")

    # LAUNCHER: a command that runs the test inside what it needs (a daemon of its own).
    if(T_LAUNCHER)
        add_test(NAME ${T_NAME} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${T_NAME}>)
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
    clocklog_test_environment(${T_NAME})
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()

    if(T_ZONE)
        add_test(NAME ${T_NAME}_utc COMMAND ${T_NAME})
        set(labels ${T_LABELS} utc)
        set_tests_properties(${T_NAME}_utc PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT}
                             LABELS "${labels}")
        clocklog_test_environment(${T_NAME}_utc LANG C.UTF-8 TZ UTC)
    endif()
endfunction()
