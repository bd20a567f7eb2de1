# Sources of the "Go to Measure" dialog.
list(APPEND TAKTOR_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/go_to_measure_dialog.cpp)
