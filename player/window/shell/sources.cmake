# Sources of the window's shell part.
list(APPEND TAKTOR_WINDOW_SOURCES)
