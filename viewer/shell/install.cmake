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
# The entries name their programs by absolute path, known only when installing
# (cmake --install --prefix, or the package's /usr): the main entry starts the
# viewer through teskvora-start, which points the help folders at the
# installed guide and models when they are unset and opens an interface or a
# view with the model beside it; the help-link entry runs the viewer itself.
install(PROGRAMS ${desktop}/teskvora-start DESTINATION ${tesk_libdir})
foreach(entry teskvora teskvora-hlpmacro)
  install(CODE "
    file(READ \"${desktop}/${entry}.desktop\" entry)
    string(REPLACE \"@TESK_START@\" \"\${CMAKE_INSTALL_PREFIX}/${tesk_libdir}/teskvora-start\" entry \"\${entry}\")
    string(REPLACE \"@TESKVORA@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/teskvora\" entry \"\${entry}\")
    set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${entry}.desktop\")
    file(WRITE \"\${file}\" \"\${entry}\")
    message(STATUS \"Installing: \${file}\")")
endforeach()
install(FILES ${desktop}/teskvora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${desktop}/icons/teskvora-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME teskvora.png)
endforeach()
