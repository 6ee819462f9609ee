# An installation into a scratch prefix, as a desktop gets it: the layout, the run paths, the menu
# entry, and the installed program started far enough to find App and every plugin.
# cmake -DBUILD_DIR=... -DPREFIX=... -DLIBRARY_DIR=... -DDESKTOP_ID=... -DLIBRARIES=a;b;... -P check_installation.cmake
cmake_minimum_required(VERSION 3.25)
set(failures "")
macro(fail)
  string(JOIN "" _text ${ARGN})
  list(APPEND failures "${_text}")
endmacro()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}")
endif()

# The layout.
set(program "${PREFIX}/bin/Quorvin_Net")
set(entry "${PREFIX}/share/applications/${DESKTOP_ID}.desktop")
set(icon "${PREFIX}/share/icons/hicolor/scalable/apps/${DESKTOP_ID}.svg")
foreach(file IN ITEMS "${program}" "${entry}" "${icon}")
  if(NOT EXISTS "${file}")
    fail("missing ${file}")
  endif()
endforeach()
# The fixed sizes: PNG pictures of the size their folder names.
foreach(side 48 256)
  set(png "${PREFIX}/share/icons/hicolor/${side}x${side}/apps/${DESKTOP_ID}.png")
  if(NOT EXISTS "${png}")
    fail("missing ${png}")
    continue()
  endif()
  file(READ "${png}" head LIMIT 24 HEX)
  math(EXPR hex_side "${side}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${hex_side}" 2 -1 hex_side)
  string(LENGTH "${hex_side}" digits)
  math(EXPR pad "8 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  string(TOLOWER "${zeros}${hex_side}" dimension)
  if(NOT head STREQUAL "89504e470d0a1a0a0000000d49484452${dimension}${dimension}")
    fail("${png} is not a ${side} by ${side} PNG picture (${head})")
  endif()
endforeach()
foreach(library IN LISTS LIBRARIES)
  set(path "${PREFIX}/${LIBRARY_DIR}/lib${library}.so")
  if(NOT EXISTS "${path}")
    fail("missing ${path}")
    continue()
  endif()
  # Each library finds its siblings beside itself, nothing in the build tree.
  file(READ_ELF "${path}" RUNPATH runpath RPATH rpath)
  if(NOT "${runpath}${rpath}" STREQUAL "$ORIGIN")
    fail("${path} has the run path '${runpath}${rpath}', not $ORIGIN")
  endif()
endforeach()
if(EXISTS "${program}")
  file(RELATIVE_PATH to_libraries "${PREFIX}/bin" "${PREFIX}/${LIBRARY_DIR}")
  file(READ_ELF "${program}" RUNPATH runpath RPATH rpath)
  if(NOT "${runpath}${rpath}" STREQUAL "$ORIGIN/${to_libraries}")
    fail("the program has the run path '${runpath}${rpath}', not $ORIGIN/${to_libraries}")
  endif()
endif()
# What a test build adds must stay out.
file(GLOB_RECURSE strays "${PREFIX}/*AppLinked*" "${PREFIX}/*tst_*" "${PREFIX}/*devserver*")
if(strays)
  fail("files that do not belong to an installation: ${strays}")
endif()

# The menu entry: the desktop's own validator, then what it does not check (that it starts this
# program and names this icon).
if(EXISTS "${entry}")
  find_program(validate desktop-file-validate)
  if(NOT validate)
    fail("desktop-file-validate is missing: run scripts/install-deps")
  else()
    execute_process(COMMAND "${validate}" "${entry}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0 OR NOT out STREQUAL "")
      fail("desktop-file-validate ${entry}:\n${out}")
    endif()
  endif()
  file(STRINGS "${entry}" lines)
  list(GET lines 0 group)
  if(NOT group STREQUAL "[Desktop Entry]")
    fail("the menu entry starts with '${group}'")
  endif()
  foreach(expected IN ITEMS "Type=Application" "Name=Quorvin Net" "Exec=\"${program}\"" "TryExec=${program}"
                            "Icon=${DESKTOP_ID}" "Terminal=false")
    if(NOT expected IN_LIST lines)
      fail("the menu entry lacks the line ${expected}")
    endif()
  endforeach()
endif()

# The installed program, on its own: no library path, a home of its own, no key store; it ends
# right after its first frame once it has loaded every plugin's library.
if(EXISTS "${program}")
  set(home "${PREFIX}/home")
  file(MAKE_DIRECTORY "${home}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH --unset=DISPLAY --unset=WAYLAND_DISPLAY
            QT_QPA_PLATFORM=offscreen HOME=${home} XDG_CONFIG_HOME=${home}/.config XDG_DATA_HOME=${home}/.local/share
            XDG_CACHE_HOME=${home}/.cache DBUS_SESSION_BUS_ADDRESS=unix:path=${home}/no-bus
            "${program}" --check-installation
    WORKING_DIRECTORY "${home}" TIMEOUT 60
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    fail("the installed program ended with '${status}':\n${out}${err}")
  elseif(NOT out MATCHES "first frame drawn by ${PREFIX}/${LIBRARY_DIR}/libApp.so; every plugin library loads")
    fail("the installed program said:\n${out}${err}")
  endif()
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "installation in ${PREFIX}: complete, and the program starts from it")
