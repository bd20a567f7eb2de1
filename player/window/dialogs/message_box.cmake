# Sources of the player's message boxes.
list(APPEND TAKTOR_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp)
