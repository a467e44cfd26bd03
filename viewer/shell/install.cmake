# What `cmake --install` puts in place for the viewer: the program, the
# libraries it and the sample model load, the sample model with its data,
# and the desktop entries with the icon. Libraries go to lib/tesk (the
# program's install rpath), models to lib/tesk/models.
include(GNUInstallDirs)
set(tesk_libdir ${CMAKE_INSTALL_LIBDIR}/tesk)

install(TARGETS teskvora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(lib panelkit osport stepio celltool)
  if(TARGET ${lib})
    # The libraries find each other in their own folder.
    set_target_properties(${lib} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${lib} LIBRARY DESTINATION ${tesk_libdir})
  endif()
endforeach()
if(TARGET trial1)
  set_target_properties(trial1 PROPERTIES INSTALL_RPATH "$ORIGIN/..")
  install(TARGETS trial1 LIBRARY DESTINATION ${tesk_libdir}/models)
  get_target_property(companions trial1 TESK_COMPANION_FILES)
  if(companions)
    install(FILES ${companions} DESTINATION ${tesk_libdir}/models)
  endif()
endif()

set(desktop ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
install(FILES ${desktop}/teskvora.desktop ${desktop}/teskvora-hlpmacro.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/teskvora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
