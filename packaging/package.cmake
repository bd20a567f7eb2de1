# `cpack -G DEB` from a build folder makes taktor_VERSION_ARCH.deb. dpkg-shlibdeps works out the
# shared libraries' packages from the installed binaries; the soundfont the built-in synth
# plays is recommended.
set(CPACK_PACKAGE_NAME taktor)
set(CPACK_PACKAGE_VENDOR "Taktor developers")
set(CPACK_PACKAGE_CONTACT "Taktor developers <taktor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player and playback engine for Recomposer song files (.rcp)")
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
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
