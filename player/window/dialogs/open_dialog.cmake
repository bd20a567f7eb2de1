# Sources of the "Open - Sequence Play" dialog and its directory browser.
list(APPEND TAKTOR_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dialog_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/directory_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memo_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_dialog_browser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/place_pictures.cpp)
