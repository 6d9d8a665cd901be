src/data/clocklog_data_autogen/timestamp: \
  /work/main/src/data/CMakeLists.txt \
  /work/main/src/data/placeholder.cpp \
  /usr/bin/cmake
