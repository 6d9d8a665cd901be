tests/support/clocklog_testsupport_autogen/timestamp: \
  /work/main/tests/support/CMakeLists.txt \
  /work/main/tests/support/testenvironment.cpp \
  /work/main/tests/support/testenvironment.h \
  /usr/bin/cmake
