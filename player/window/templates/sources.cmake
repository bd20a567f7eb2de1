# Sources of the compiled-in templates of the panels and dialogs, and their reader.
list(APPEND TAKTOR_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dialog_templates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/go_to_measure_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_dialog_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port_setup_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sequence_option_template.cpp)
