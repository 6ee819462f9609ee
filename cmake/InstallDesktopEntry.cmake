# Run by `cmake --install`: writes the menu entry with the program's installed path and installs
# it. Set before: QRV_DESKTOP_TEMPLATE, QRV_DESKTOP_STAGING, QRV_DESKTOP_ID, QRV_INSTALL_BINDIR,
# QRV_INSTALL_DATADIR (see Install.cmake).
set(program "${CMAKE_INSTALL_PREFIX}/${QRV_INSTALL_BINDIR}/Quorvin_Net")
get_filename_component(program "${program}" ABSOLUTE)
# The Exec key takes the path quoted; inside quotes four characters would need escaping and "%"
# doubling. No sensible prefix has them.
if(program MATCHES "[\"`$\\\\%]")
  message(FATAL_ERROR "The menu entry cannot name the program at ${program}: choose a prefix without \", `, $, \\ or %")
endif()
set(QRV_PROGRAM "${program}")
configure_file("${QRV_DESKTOP_TEMPLATE}" "${QRV_DESKTOP_STAGING}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QRV_INSTALL_DATADIR}/applications" TYPE FILE
     FILES "${QRV_DESKTOP_STAGING}")
