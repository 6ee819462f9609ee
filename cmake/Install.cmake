# A desktop installation (`cmake --install <build> [--prefix <folder>]`):
#   bin/Quorvin_Net                                          the program
#   <QRV_INSTALL_LIBRARY_DIR>/                               libApp.so, the toolkit, the plugins
#   share/applications/<QRV_DESKTOP_ID>.desktop              the menu entry
#   share/icons/hicolor/scalable/apps/<QRV_DESKTOP_ID>.svg   the application's icon
# The program finds the toolkit through its run path and the engine finds App and the plugins in
# the same folder, both relative to the program's own folder, so the whole tree may move; only
# the menu entry names the prefix, which it takes when it is installed.

set_target_properties(Quorvin_Net PROPERTIES INSTALL_RPATH "$ORIGIN/${QRV_INSTALLED_LIBRARY_FOLDER}")
install(TARGETS Quorvin_Net RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The libraries of the installation find one another beside themselves.
set(_qrv_installed_libraries AppLibrary Toolkit ble_radio ${QRV_PLUGIN_LIBRARIES})
set_target_properties(${_qrv_installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${_qrv_installed_libraries} LIBRARY DESTINATION ${QRV_INSTALL_LIBRARY_DIR})

install(FILES ${CMAKE_SOURCE_DIR}/app/assets/svg/logo-icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${QRV_DESKTOP_ID}.svg)

# The menu entry starts the program by its installed path, which is known only when installing
# (`--prefix` may change it): the entry is written then.
install(CODE "
  set(QRV_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/host/linux/desktop-entry.in\")
  set(QRV_DESKTOP_STAGING \"${CMAKE_BINARY_DIR}/install/${QRV_DESKTOP_ID}.desktop\")
  set(QRV_DESKTOP_ID \"${QRV_DESKTOP_ID}\")
  set(QRV_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(QRV_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallDesktopEntry.cmake)
