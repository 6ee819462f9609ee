# The asset bundle: every file the screens name under "assets/", gathered into the build tree and
# compiled into App as the Qt resource ":/assets/...".
#   - icons from Font Awesome Free (npm, node_modules/) through the table app/assets/icons.map;
#   - the solid, regular and brand icon fonts of the same package (glyphs by code point);
#   - Lato from Debian's fonts-lato;
#   - language flags and the phone field's country flags from npm flag-icons;
#   - our own drawings under app/assets/ (logos, badges, patterns, animations);
#   - assets/svg/qr-code.svg, encoded with qrencode from the web host setting and QRV_QR_CODE_PATH.
# Everything is gathered at configure time; editing an input re-runs the configuration.

set(QRV_QR_CODE_PATH "/it/download" CACHE STRING "Path on the web host that the login screen's QR code opens")
set(QRV_LATO_DIR "/usr/share/fonts/truetype/lato" CACHE PATH "Folder of the Lato TTF files (Debian fonts-lato)")

set(_src ${CMAKE_SOURCE_DIR}/app/assets)
set(_out ${CMAKE_BINARY_DIR}/assets)
set(_npm ${CMAKE_SOURCE_DIR}/node_modules)
set(_fa ${_npm}/@fortawesome/fontawesome-free)
set(_flags ${_npm}/flag-icons/flags/4x3)

if(NOT EXISTS ${_fa}/svgs OR NOT EXISTS ${_flags})
  find_program(QRV_NPM npm)
  if(QRV_NPM)
    message(STATUS "Assets: installing the pinned npm packages (npm ci)")
    execute_process(COMMAND ${QRV_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} RESULT_VARIABLE _rc)
  endif()
  if(NOT EXISTS ${_fa}/svgs OR NOT EXISTS ${_flags})
    message(FATAL_ERROR "Assets: node_modules/ lacks Font Awesome or flag-icons; run scripts/install-deps")
  endif()
endif()

set(_files "")
macro(_qrv_asset from to)
  if(NOT EXISTS ${from})
    message(FATAL_ERROR "Assets: missing ${from} (for assets/${to})")
  endif()
  configure_file(${from} ${_out}/${to} COPYONLY)
  list(APPEND _files ${to})
endmacro()

# Icons through the mapping table.
file(STRINGS ${_src}/icons.map _map)
foreach(_line IN LISTS _map)
  string(REGEX REPLACE "#.*" "" _line "${_line}")
  string(STRIP "${_line}" _line)
  if(_line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" _cols "${_line}")
  list(GET _cols 0 _asset)
  list(GET _cols 1 _icon)
  _qrv_asset(${_fa}/svgs/${_icon}.svg svg/${_asset})
endforeach()

# Icon fonts and Lato.
foreach(_font fa-solid-900 fa-regular-400 fa-brands-400)
  _qrv_asset(${_fa}/webfonts/${_font}.ttf fonts/${_font}.ttf)
endforeach()
foreach(_font Lato-Regular Lato-Italic Lato-Medium Lato-Semibold Lato-Bold Lato-BoldItalic Lato-Black)
  _qrv_asset(${QRV_LATO_DIR}/${_font}.ttf fonts/${_font}.ttf)
endforeach()

# Language flags: the picker's language code -> the country whose flag stands for it.
foreach(_pair en=us es=es zh=cn ar=sa fr=fr ru=ru pt=pt de=de it=it ja=jp)
  string(REPLACE "=" ";" _pair ${_pair})
  list(GET _pair 0 _lang)
  list(GET _pair 1 _country)
  _qrv_asset(${_flags}/${_country}.svg svg/idiomi/${_lang}.svg)
endforeach()

# Country flags of the phone field's country selector: one for each region the phone-number
# library knows (asked at configure time, again only when the library changes), at
# svg/flags/<region>.svg. flag-icons files a few of them under another name.
if(NOT "${PHONENUMBER_LIBRARY}" STREQUAL "${_QRV_PHONE_REGIONS_LIBRARY}" OR NOT _QRV_PHONE_REGIONS)
  try_run(_run _compiled ${CMAKE_BINARY_DIR}/phone_regions ${CMAKE_SOURCE_DIR}/cmake/phone_regions.cpp
          CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PHONENUMBER_INCLUDE_DIR}"
          LINK_LIBRARIES ${PHONENUMBER_LIBRARY}
          CXX_STANDARD 20
          COMPILE_OUTPUT_VARIABLE _log RUN_OUTPUT_VARIABLE _regions)
  if(NOT _compiled OR NOT _run EQUAL 0)
    message(FATAL_ERROR "Assets: cannot list the phone-number library's regions\n${_log}")
  endif()
  string(STRIP "${_regions}" _regions)
  string(REPLACE "\n" ";" _regions "${_regions}")
  set(_QRV_PHONE_REGIONS "${_regions}" CACHE INTERNAL "")
  set(_QRV_PHONE_REGIONS_LIBRARY "${PHONENUMBER_LIBRARY}" CACHE INTERNAL "")
endif()
set(_flag_files ac=sh-ac ta=sh-ta)
foreach(_region IN LISTS _QRV_PHONE_REGIONS)
  string(TOLOWER ${_region} _code)
  set(_file ${_code})
  foreach(_pair IN LISTS _flag_files)
    if(_pair MATCHES "^${_code}=(.+)$")
      set(_file ${CMAKE_MATCH_1})
    endif()
  endforeach()
  _qrv_asset(${_flags}/${_file}.svg svg/flags/${_code}.svg)
endforeach()

# Our own drawings, at the paths they have under app/assets/.
file(GLOB_RECURSE _own RELATIVE ${_src} CONFIGURE_DEPENDS ${_src}/*.svg ${_src}/*.png ${_src}/*.json)
foreach(_rel IN LISTS _own)
  _qrv_asset(${_src}/${_rel} ${_rel})
endforeach()

# The QR code: one filled path of whole modules (a run of dark modules per row is one rectangle), so
# that no seam shows between modules at any scale and it scans.
find_program(QRV_QRENCODE qrencode REQUIRED)
set(QRV_QR_CODE_URL "${QRV_WEB_HOST}${QRV_QR_CODE_PATH}")
set(_qr ${_out}/svg/qr-code.svg)
if(NOT EXISTS ${_qr} OR NOT "${QRV_QR_CODE_URL}" STREQUAL "${_QRV_QR_CODE_URL_DONE}")
  execute_process(COMMAND ${QRV_QRENCODE} -t ASCII -m 0 -l M "${QRV_QR_CODE_URL}"
                  OUTPUT_VARIABLE _ascii RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "Assets: qrencode failed for ${QRV_QR_CODE_URL}")
  endif()
  string(REPLACE "##" "1" _ascii "${_ascii}")
  string(REPLACE "  " "0" _ascii "${_ascii}")
  string(REGEX REPLACE "\n$" "" _ascii "${_ascii}")
  string(REPLACE "\n" ";" _rows "${_ascii}")
  list(LENGTH _rows _n)
  set(_quiet 2)
  math(EXPR _side "${_n} + 2 * ${_quiet}")
  set(_d "")
  set(_y ${_quiet})
  foreach(_row IN LISTS _rows)
    # Each run of 1s becomes one rectangle.
    string(REGEX MATCHALL "0*1+" _runs "${_row}")
    set(_x ${_quiet})
    foreach(_run IN LISTS _runs)
      string(FIND "${_run}" "1" _g)
      string(LENGTH "${_run}" _l)
      math(EXPR _x "${_x} + ${_g}")
      math(EXPR _w "${_l} - ${_g}")
      string(APPEND _d "M${_x} ${_y}h${_w}v1h-${_w}z")
      math(EXPR _x "${_x} + ${_w}")
    endforeach()
    math(EXPR _y "${_y} + 1")
  endforeach()
  file(WRITE ${_qr} "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ${_side} ${_side}\" width=\"${_side}\" height=\"${_side}\" shape-rendering=\"crispEdges\">\n"
                    "  <rect width=\"${_side}\" height=\"${_side}\" fill=\"#ffffff\"/>\n"
                    "  <path fill=\"#000000\" d=\"${_d}\"/>\n</svg>\n")
  set(_QRV_QR_CODE_URL_DONE "${QRV_QR_CODE_URL}" CACHE INTERNAL "")
endif()
list(APPEND _files svg/qr-code.svg)

# The resource file.
list(SORT _files)
set(_qrc "<RCC>\n  <qresource prefix=\"/assets\">\n")
foreach(_f IN LISTS _files)
  string(APPEND _qrc "    <file alias=\"${_f}\">${_out}/${_f}</file>\n")
endforeach()
string(APPEND _qrc "  </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/assets.qrc CONTENT "${_qrc}")
list(LENGTH _files _count)
message(STATUS "Assets: ${_count} files in the bundle")

target_sources(AppCode PRIVATE ${CMAKE_BINARY_DIR}/generated/assets.qrc)

# The PNG pictures once more, decoded at build time, for showing them without Qt's image reader.
set(_png_arguments "")
set(_png_files "")
foreach(_f IN LISTS _files)
  if(_f MATCHES "\\.png$")
    list(APPEND _png_arguments "${_f}=${_out}/${_f}")
    list(APPEND _png_files ${_out}/${_f})
  endif()
endforeach()
set(_pictures ${CMAKE_BINARY_DIR}/generated/embedded_pictures.cpp)
add_custom_command(OUTPUT ${_pictures}
  COMMAND qrv_embed_pictures ${_pictures} ${_png_arguments}
  DEPENDS qrv_embed_pictures ${_png_files}
  COMMENT "Decoding the bundle's PNG pictures" VERBATIM)
target_sources(AppCode PRIVATE ${_pictures})
