# Runs a test a second time on an attendance database that another installation made (see
# tests/support/contractschema.h), as ${NAME}_otherdb with the same environment, timeout and
# labels, so that the paths that open periods, punch, export and upgrade meet such a database
# as well as the program's own.
function(add_clocklog_test_on_other_database NAME)
    add_test(NAME ${NAME}_otherdb COMMAND ${NAME})
    get_test_property(${NAME} ENVIRONMENT env)
    get_test_property(${NAME} TIMEOUT timeout)
    get_test_property(${NAME} LABELS labels)
    list(APPEND env "CLOCKLOG_TEST_DATABASE=other-installation")
    set_tests_properties(${NAME}_otherdb PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout})
    if(labels)
        set_tests_properties(${NAME}_otherdb PROPERTIES LABELS "${labels};otherdb")
    else()
        set_tests_properties(${NAME}_otherdb PROPERTIES LABELS otherdb)
    endif()
    # The locale and zone's variables that clocklog_test_environment() removes.
    get_test_property(${NAME} ENVIRONMENT_MODIFICATION modifications)
    if(modifications)
        set_tests_properties(${NAME}_otherdb PROPERTIES ENVIRONMENT_MODIFICATION "${modifications}")
    endif()
    get_test_property(${NAME} FIXTURES_REQUIRED fixtures)
    if(fixtures)
        set_tests_properties(${NAME}_otherdb PROPERTIES FIXTURES_REQUIRED "${fixtures}")
    endif()
endfunction()
