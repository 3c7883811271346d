# Desktop integration of the app (application id, version, icons) and the Debian package that
# `make package` builds with CPack: ravoline_<version>_amd64.deb.
set(RAVOLINE_APP_ID org.ravoline.Ravoline)
target_compile_definitions(ravoline PRIVATE RAVOLINE_APP_ID="${RAVOLINE_APP_ID}" RAVOLINE_VERSION="${PROJECT_VERSION}")

# --- Icons: icons/ravoline.svg rendered at the hicolor sizes --------------------------------
# The PNGs go to the package and, as GResources, into the app itself: GtkApplication adds
# /org/ravoline/Ravoline/icons to the icon theme, so the window has its icon before any install.
enable_language(C)  # the generated resource file is C
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
set(ICON_SVG ${CMAKE_SOURCE_DIR}/icons/ravoline.svg)
set(ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(ICON_PNGS)
set(ICON_RESOURCE_ENTRIES)
foreach(size 32 128 256)
  set(relative ${size}x${size}/apps/${RAVOLINE_APP_ID}.png)
  add_custom_command(
    OUTPUT ${ICON_DIR}/${relative}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ICON_DIR}/${size}x${size}/apps
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${ICON_DIR}/${relative} ${ICON_SVG}
    DEPENDS ${ICON_SVG}
    COMMENT "Rendering the ${size} px icon")
  list(APPEND ICON_PNGS ${ICON_DIR}/${relative})
  string(APPEND ICON_RESOURCE_ENTRIES "    <file>${relative}</file>\n")
  install(FILES ${ICON_DIR}/${relative} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps RENAME ${RAVOLINE_APP_ID}.svg)

string(REPLACE "." "/" RESOURCE_BASE ${RAVOLINE_APP_ID})
file(WRITE ${CMAKE_BINARY_DIR}/icons.gresource.xml
  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/${RESOURCE_BASE}/icons\">\n"
  "${ICON_RESOURCE_ENTRIES}  </gresource>\n</gresources>\n")
set(ICON_RESOURCES_C ${CMAKE_BINARY_DIR}/icon_resources.c)
add_custom_command(
  OUTPUT ${ICON_RESOURCES_C}
  COMMAND ${GLIB_COMPILE_RESOURCES} --sourcedir=${ICON_DIR} --generate-source --target=${ICON_RESOURCES_C}
          ${CMAKE_BINARY_DIR}/icons.gresource.xml
  DEPENDS ${ICON_PNGS} ${CMAKE_BINARY_DIR}/icons.gresource.xml
  COMMENT "Compiling the icons into resources")
set_source_files_properties(${ICON_RESOURCES_C} PROPERTIES COMPILE_OPTIONS -w)  # generated code
target_sources(ravoline PRIVATE ${ICON_RESOURCES_C})

# --- Desktop entry, AppStream metainfo, manual pages, Debian documents ----------------------
configure_file(packaging/ravoline.desktop.in ${CMAKE_BINARY_DIR}/${RAVOLINE_APP_ID}.desktop @ONLY)
configure_file(packaging/ravoline.metainfo.xml.in ${CMAKE_BINARY_DIR}/${RAVOLINE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${RAVOLINE_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_BINARY_DIR}/${RAVOLINE_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# Debian wants the manual pages and the changelog compressed, without a time stamp (gzip -n).
find_program(GZIP gzip REQUIRED)
set(GZIPPED)
foreach(document packaging/ravoline.1 packaging/ravoline-cli.1 packaging/changelog)
  get_filename_component(name ${document} NAME)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${name}.gz
    COMMAND ${GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/${document} > ${CMAKE_BINARY_DIR}/${name}.gz
    DEPENDS ${document})
  list(APPEND GZIPPED ${CMAKE_BINARY_DIR}/${name}.gz)
endforeach()
add_custom_target(package_documents ALL DEPENDS ${GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/ravoline.1.gz ${CMAKE_BINARY_DIR}/ravoline-cli.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz packaging/copyright DESTINATION share/doc/ravoline)

install(TARGETS ravoline ravoline-cli RUNTIME DESTINATION bin)

# --- The Debian package ------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravoline)
set(CPACK_PACKAGE_VENDOR Ravoline)
set(CPACK_PACKAGE_CONTACT "Ravoline <contact@ravoline.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "assistant for live European roulette")
# The long description: CPack puts the summary above it and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ravoline keeps a small window beside a casino's streamed roulette table.
The player enters each winning number; Ravoline scores the numbers through
several betting methods, sizes the stakes, keeps the session's capital,
analyses the recorded history (Markov transitions, dealer signature,
backtests, Monte Carlo, walk-forward, biased-wheel tests) and can place the
chips by clicking at calibrated screen positions. Its texts are in French.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)  # "games" would want the programs in /usr/games
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries it links (dpkg-shlibdeps), plus what the page needs at run time: TLS for the
# hosted cloud (glib-networking, which WebKit loads as a module) and the icon theme it joins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "glib-networking, hicolor-icon-theme")
include(CPack)
