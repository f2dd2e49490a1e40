# A Debian package from the build: cpack -G DEB (or the "package" target)
# gives kovra2_<version>_<arch>.deb installing under /usr. It packs what
# `cmake --install` puts in place; nothing is built a second time.
include_guard(GLOBAL)
include(GNUInstallDirs)
include(${CMAKE_SOURCE_DIR}/desktop/MakerSettings.cmake)

set(KOVRA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(KOVRA_APPSTREAM_ID org.example.kovra2)

# Desktops pick an icon of the panel's or menu's size; a few of them (and
# AppStream) take only bitmaps, rendered here from the one drawing.
find_program(KOVRA_RSVG_CONVERT rsvg-convert)
set(KOVRA_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_files)
if(KOVRA_RSVG_CONVERT)
  foreach(size ${KOVRA_ICON_SIZES})
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/kovra2.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${KOVRA_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/resources/icons/kovra2.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/resources/icons/kovra2.svg
      COMMENT "Rendering the ${size} px icon"
      VERBATIM)
    list(APPEND icon_files ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(WARNING "rsvg-convert (librsvg2-bin) not found: only the scalable icon is installed")
endif()

# Manual pages and the changelog are installed compressed, without a time
# stamp in the gzip header, so that a package build is reproducible.
find_program(KOVRA_GZIP gzip REQUIRED)
set(man_page ${CMAKE_BINARY_DIR}/packaging/kovra2.1.gz)
add_custom_command(
  OUTPUT ${man_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "${KOVRA_GZIP} -9nc '${KOVRA_PACKAGING_DIR}/kovra2.1' > '${man_page}'"
  DEPENDS ${KOVRA_PACKAGING_DIR}/kovra2.1
  COMMENT "Compressing the manual page"
  VERBATIM)
configure_file(${KOVRA_PACKAGING_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND sh -c "${KOVRA_GZIP} -9nc '${CMAKE_BINARY_DIR}/packaging/changelog' > '${changelog}'"
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(kovra_install_extras ALL DEPENDS ${icon_files} ${man_page} ${changelog})

install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KOVRA_PACKAGING_DIR}/${KOVRA_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KOVRA_PACKAGING_DIR}/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kovra2)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovra2)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kovra 2 maintainers <${KOVRA_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print covers for disc and game cases at their true size")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${KOVRA_PACKAGING_DIR}/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KOVRA_WEBSITE})
# The libraries the program links come from dpkg-shlibdeps; what it loads at
# run time does not show there: the SVG image plugin draws every icon, the
# image format plugins write TIFF, hwdata names the devices.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hwdata, cups-client")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sane-utils")
# Control files as dpkg-deb itself would make them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
