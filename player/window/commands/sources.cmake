# Sources of the window's command protocol: the codes the main window, the panels and the
# controls send each other, and their dispatch.
list(APPEND TAKTOR_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/command_dispatch.cpp)
