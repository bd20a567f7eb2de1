# Sources of the window's panels part.
list(APPEND TAKTOR_WINDOW_SOURCES)
