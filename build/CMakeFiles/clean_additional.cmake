# Additional clean files
cmake_minimum_required(VERSION 3.16)

if("${CONFIG}" STREQUAL "" OR "${CONFIG}" STREQUAL "RelWithDebInfo")
  file(REMOVE_RECURSE
  "src/core/CMakeFiles/clocklog_core_autogen.dir/AutogenUsed.txt"
  "src/core/CMakeFiles/clocklog_core_autogen.dir/ParseCache.txt"
  "src/core/clocklog_core_autogen"
  "src/data/CMakeFiles/clocklog_data_autogen.dir/AutogenUsed.txt"
  "src/data/CMakeFiles/clocklog_data_autogen.dir/ParseCache.txt"
  "src/data/clocklog_data_autogen"
  "tests/support/CMakeFiles/clocklog_testsupport_autogen.dir/AutogenUsed.txt"
  "tests/support/CMakeFiles/clocklog_testsupport_autogen.dir/ParseCache.txt"
  "tests/support/clocklog_testsupport_autogen"
  )
endif()
