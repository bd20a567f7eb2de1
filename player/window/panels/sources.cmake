# Sources of the window's panels part: the toolbar, the title and status strips, the song memo,
# their font and stacking.
list(APPEND TAKTOR_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/cell_text_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channel_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/song_memo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/title_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toolbar.cpp)
