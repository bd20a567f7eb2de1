# What `cmake --install` puts where: programs in bin/, the project's shared libraries in
# lib/taktor/ (found by the programs through their run path, so they run from any folder), the
# man page, bash completion and README. Test programs and benchmarks are not installed.
include(GNUInstallDirs)

set(TAKTOR_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/taktor)
file(RELATIVE_PATH TAKTOR_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${TAKTOR_INSTALL_LIBDIR})

foreach(program taktor-cli make-demo-song taktor)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${TAKTOR_BIN_TO_LIB}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The engine finds the S-MPU driver library beside itself; the platform library is beside both.
foreach(library TaktorPlatform TaktorEx rdSMPU)
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION ${TAKTOR_INSTALL_LIBDIR}
                               NAMELINK_SKIP)
  endif()
endforeach()

install(FILES ${CMAKE_CURRENT_LIST_DIR}/taktor-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/taktor-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME taktor-cli)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/taktor)
