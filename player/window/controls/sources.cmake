# Sources of the window's controls part.
list(APPEND TAKTOR_WINDOW_SOURCES)
