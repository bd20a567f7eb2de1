# What `cmake --install` puts where: programs in bin/, the project's private shared libraries in
# lib/TRIPLET/taktor/ (lib/taktor/ where the compiler names no triplet; found by the programs
# through their run path, so they run from any folder, and never by the system's loader cache),
# the man pages (compressed), bash completion, README, the licence and the changelog. Test
# programs and benchmarks are not installed.
include(GNUInstallDirs)

if(CMAKE_LIBRARY_ARCHITECTURE)
  set(TAKTOR_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/taktor)
else()
  set(TAKTOR_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/taktor)
endif()
file(RELATIVE_PATH TAKTOR_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${TAKTOR_INSTALL_LIBDIR})

foreach(program taktor-cli make-demo-song taktor)
  if(TARGET ${program})
    # Beside the program in the build tree, in the library folder once installed.
    set_target_properties(${program} PROPERTIES INSTALL_RPATH
                          "$ORIGIN/${TAKTOR_BIN_TO_LIB};$ORIGIN")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The platform loads its MIDI back ends from beside itself at the first device list.
    if(TARGET TaktorBackends)
      add_dependencies(${program} TaktorBackends)
    endif()
  endif()
endforeach()

# The engine finds the S-MPU driver library beside itself, the platform library its MIDI back
# ends (libTaktorBackends.so); the platform library is beside them all.
foreach(library TaktorPlatform TaktorBackends TaktorEx rdSMPU)
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION ${TAKTOR_INSTALL_LIBDIR}
                               NAMELINK_SKIP)
  endif()
endforeach()

# Man pages and the changelog are installed gzipped (-n: no name or time stamp, so the same
# sources give the same bytes).
find_program(TAKTOR_GZIP gzip REQUIRED)
set(TAKTOR_GZIPPED_DIR ${CMAKE_BINARY_DIR}/gzipped)
set(taktor_gzipped)
# The changelog's entries are signed by the package's maintainer (a setting of package.cmake).
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Taktor developers <taktor@localhost>"
    CACHE STRING "The .deb's Maintainer field, also in its changelog: NAME <ADDRESS>")
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
foreach(source ${CMAKE_CURRENT_LIST_DIR}/taktor-cli.1 ${CMAKE_CURRENT_LIST_DIR}/taktor.1
               ${CMAKE_CURRENT_LIST_DIR}/make-demo-song.1 ${CMAKE_BINARY_DIR}/packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(target_file ${TAKTOR_GZIPPED_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${target_file}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${TAKTOR_GZIPPED_DIR}
                     COMMAND ${TAKTOR_GZIP} -9n -c ${source} > ${target_file}
                     DEPENDS ${source} VERBATIM)
  list(APPEND taktor_gzipped ${target_file})
endforeach()
add_custom_target(taktor_gzipped_docs ALL DEPENDS ${taktor_gzipped})
foreach(page taktor-cli.1 taktor.1 make-demo-song.1)
  install(FILES ${TAKTOR_GZIPPED_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${TAKTOR_GZIPPED_DIR}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/taktor)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/taktor-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME taktor-cli)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/taktor)
