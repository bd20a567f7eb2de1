# Sources of the window's shell part: the main window, its commands, start-up and messages.
list(APPEND TAKTOR_WINDOW_SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_dispatch.cpp)
