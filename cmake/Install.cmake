# A desktop installation (`cmake --install <build> [--prefix <folder>]`):
#   bin/Quorvin_Net                                          the program
#   <QRV_INSTALL_LIBRARY_DIR>/                               libApp.so, the toolkit, the plugins
#   share/applications/<QRV_DESKTOP_ID>.desktop              the menu entry
#   share/icons/hicolor/scalable/apps/<QRV_DESKTOP_ID>.svg   the application's icon, and the same
#   share/icons/hicolor/{48x48,256x256}/apps/<QRV_DESKTOP_ID>.png   drawn at the theme's fixed sizes
# The program finds the toolkit through its run path and the engine finds App and the plugins in
# the same folder, both relative to the program's own folder, so the whole tree may move; only
# the menu entry names the prefix, which it takes when it is installed.

set_target_properties(Quorvin_Net PROPERTIES INSTALL_RPATH "$ORIGIN/${QRV_INSTALLED_LIBRARY_FOLDER}")
install(TARGETS Quorvin_Net RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The libraries of the installation find one another beside themselves.
set(_qrv_installed_libraries AppLibrary Toolkit ble_radio ${QRV_PLUGIN_LIBRARIES})
set_target_properties(${_qrv_installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${_qrv_installed_libraries} LIBRARY DESTINATION ${QRV_INSTALL_LIBRARY_DIR})

set(_qrv_icon ${CMAKE_SOURCE_DIR}/app/assets/svg/logo-icon.svg)
install(FILES ${_qrv_icon}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${QRV_DESKTOP_ID}.svg)
# Menus that look for a fixed size first find it: the icon drawn at 48 and 256 pixels at build time.
add_executable(qrv_render_icon ${CMAKE_SOURCE_DIR}/tools/icons/render_icon.cpp)
target_link_libraries(qrv_render_icon PRIVATE Qt6::Gui Qt6::Svg qrv_warnings)
set(_qrv_icon_pngs "")
set(_qrv_icon_arguments "")
foreach(_side 48 256)
  set(_png ${CMAKE_BINARY_DIR}/generated/icons/${_side}/${QRV_DESKTOP_ID}.png)
  list(APPEND _qrv_icon_pngs ${_png})
  list(APPEND _qrv_icon_arguments ${_side}:${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_side}x${_side}/apps)
endforeach()
add_custom_command(OUTPUT ${_qrv_icon_pngs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/icons/48 ${CMAKE_BINARY_DIR}/generated/icons/256
  COMMAND qrv_render_icon ${_qrv_icon} ${_qrv_icon_arguments}
  DEPENDS qrv_render_icon ${_qrv_icon}
  COMMENT "Drawing the application's icon at its fixed sizes" VERBATIM)
add_custom_target(qrv_icon_pngs ALL DEPENDS ${_qrv_icon_pngs})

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
