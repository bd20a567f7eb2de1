# Sources of the "MIDI Outport Setup" dialog and the "Sequence Option" dialog it opens.
list(APPEND TAKTOR_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/device_list_fetch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port_setup_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sequence_option_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/template_dialog.cpp)
