# Desktop integration, installation and the Debian package.
#   cmake --install BUILD [--prefix DIR]     (DESTDIR honoured)
#   cpack -G DEB   (in BUILD)
include(GNUInstallDirs)

# The program's one id: the name of its desktop entry, metainfo and icon, and
# the desktop file name the program reports, so that its window is matched to
# its menu entry.
set(PARLIVO_APP_ID "io.github.parlivo.parlivo")
set(PARLIVO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(PARLIVO_DESKTOP_DIR "${CMAKE_CURRENT_LIST_DIR}/../desktop")
get_filename_component(PARLIVO_DESKTOP_DIR "${PARLIVO_DESKTOP_DIR}" ABSOLUTE)

target_compile_definitions(parlivo PRIVATE PARLIVO_APP_ID="${PARLIVO_APP_ID}")

# The window icon, built into the program.
set(parlivo_icon_files "")
foreach(size ${PARLIVO_ICON_SIZES})
  list(APPEND parlivo_icon_files "${PARLIVO_DESKTOP_DIR}/icons/parlivo-${size}.png")
endforeach()
qt_add_resources(parlivo parlivo_icons PREFIX "/parlivo" BASE "${PARLIVO_DESKTOP_DIR}/icons"
  FILES ${parlivo_icon_files})

# The menu entry starts the program through a launcher that changes to the
# per-user data folder; the launcher finds the program relative to itself.
set(parlivo_launcher_dir "${CMAKE_INSTALL_LIBEXECDIR}/parlivo")
file(RELATIVE_PATH PARLIVO_BIN_FROM_LAUNCHER "/prefix/${parlivo_launcher_dir}" "/prefix/${CMAKE_INSTALL_BINDIR}")
if(PARLIVO_BIN_FROM_LAUNCHER STREQUAL "")
  set(PARLIVO_BIN_FROM_LAUNCHER ".")
endif()
set(parlivo_staged "${CMAKE_CURRENT_BINARY_DIR}/desktop")
configure_file("${PARLIVO_DESKTOP_DIR}/start-in-data-folder.in" "${parlivo_staged}/start-in-data-folder" @ONLY)
configure_file("${PARLIVO_DESKTOP_DIR}/parlivo.metainfo.xml.in" "${parlivo_staged}/${PARLIVO_APP_ID}.metainfo.xml"
  @ONLY)
# The entry's Exec line names the launcher by its installed path, known only
# when installing (cmake --install --prefix, cpack): it is written then.
set(PARLIVO_MENU_LAUNCHER "@PARLIVO_MENU_LAUNCHER@")
configure_file("${PARLIVO_DESKTOP_DIR}/parlivo.desktop.in" "${parlivo_staged}/desktop.in" @ONLY)

install(TARGETS parlivo RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(PROGRAMS "${parlivo_staged}/start-in-data-folder" DESTINATION "${parlivo_launcher_dir}")
# The document reader, which the drive layer starts from there.
install(TARGETS parlivo-extract RUNTIME DESTINATION "${parlivo_launcher_dir}")
install(CODE "
  set(PARLIVO_MENU_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/${parlivo_launcher_dir}/start-in-data-folder\")
  configure_file(\"${parlivo_staged}/desktop.in\" \"${parlivo_staged}/${PARLIVO_APP_ID}.desktop\" @ONLY)
")
install(FILES "${parlivo_staged}/${PARLIVO_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${parlivo_staged}/${PARLIVO_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${PARLIVO_DESKTOP_DIR}/icons/parlivo.svg"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME "${PARLIVO_APP_ID}.svg")
foreach(size ${PARLIVO_ICON_SIZES})
  install(FILES "${PARLIVO_DESKTOP_DIR}/icons/parlivo-${size}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME "${PARLIVO_APP_ID}.png")
endforeach()
# The sources are MIT; the document reader, linked with poppler, is
# distributed under GPL-2.0-or-later: the copyright file says both.
file(READ "${CMAKE_CURRENT_LIST_DIR}/../LICENSE" PARLIVO_MIT_LICENSE)
configure_file("${PARLIVO_DESKTOP_DIR}/copyright.in" "${parlivo_staged}/copyright" @ONLY)
install(FILES "${parlivo_staged}/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/parlivo")

# The Debian package: dependencies computed from the binary by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parlivo)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Parlivo developers")
set(CPACK_PACKAGE_CONTACT "The Parlivo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chat with your drive")
set(CPACK_PACKAGE_DESCRIPTION "Parlivo lets you chat with a drive: it keeps the uncommon words of your
sentence as keywords, finds a line of your own text files in which one of them
stands as a whole word, and shows the sentence around it as the reply.
PDF, Word, OpenDocument, EPUB and HTML documents are read, when asked for,
by a confined reading program of its own.")
set(CPACK_RESOURCE_FILE_LICENSE "${parlivo_staged}/copyright")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's fonts, whose widths the layout and the word wrap are made for:
# no library names them, so dpkg-shlibdeps cannot.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
include(CPack)
