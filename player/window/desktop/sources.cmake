# Sources of the window's desktop part: the player on the session bus for media keys (MPRIS 2).
list(APPEND TAKTOR_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mpris_adaptors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mpris_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mpris_song.cpp)
