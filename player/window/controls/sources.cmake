# Sources of the window's controls part: the bitmap button, the spin control, the numeric edit
# control, their 3D frame and the program's pictures.
list(APPEND TAKTOR_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button_pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deg_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_3d.cpp
  ${CMAKE_CURRENT_LIST_DIR}/repeat_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_look.cpp)
