# `cpack -G DEB` from a build folder makes taktor_VERSION_ARCH.deb. dpkg-shlibdeps works out the
# shared libraries' packages from the installed binaries; the soundfont the built-in synth
# plays is recommended.
#
# The package's maintainer is a setting: configure with
#   -DCPACK_DEBIAN_PACKAGE_MAINTAINER="Your Name <you@example.org>"
# The default address is no real one, and lintian says so (bogus-mail-host); the cache entry
# is made in install.cmake, whose changelog carries the same name.
set(CPACK_PACKAGE_NAME taktor)
set(CPACK_PACKAGE_VENDOR "Taktor developers")
set(CPACK_PACKAGE_CONTACT "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player and playback engine for Recomposer song files (.rcp)")
# One line of the extended description per line here (Debian wants them under 80 characters);
# an empty line separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION
    "Taktor plays the song files of Recomposer, the MIDI sequencer of 1990s
Japanese PCs (.rcp, .r36, .g36, .g18), on MIDI modules reached through the
ALSA sequencer or JACK, on a built-in FluidSynth synth, or on a software
S-MPU. It also writes songs as Standard MIDI Files and WAV audio.

The package holds the player window (taktor), the terminal front end
(taktor-cli: info, devices, play, export), the playback engine library with
its C interface, and make-demo-song, which writes an original demo song.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# FluidSynth is loaded at run time, not linked, so dpkg-shlibdeps cannot see it: named here, by
# the package Debian names after its SONAME (libfluidsynth.so.3 -> libfluidsynth3).
if(TAKTOR_FLUIDSYNTH_SONAME)
  string(REGEX REPLACE "^(lib.*)\\.so\\.([0-9]+)$" "\\1\\2" TAKTOR_FLUIDSYNTH_PACKAGE
                       "${TAKTOR_FLUIDSYNTH_SONAME}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${TAKTOR_FLUIDSYNTH_PACKAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fluid-soundfont-gs | musescore-general-soundfont, timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
