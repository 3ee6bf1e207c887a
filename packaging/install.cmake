# Installation and the Debian package (cpack -G DEB in the build folder).
#
#   /usr/bin/norvalia                       the program
#   /usr/lib/<multiarch>/norvalia/libnorvalia_core.so   its library, private to it (RUNPATH)
#   /usr/share/norvalia                     templates, help, schema and seed of the database
#   desktop entry, icons, AppStream metadata, man page, copyright and changelog
include(GNUInstallDirs)

set(NORVALIA_MAINTAINER "Soporte NORVALIA <soporte@norvalia.org.ar>")
# A private folder of the package, outside the linker's own folders (no ldconfig needed).
set(NORVALIA_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/norvalia)
# Installing and packaging build only what they install (scripts/package.sh builds it),
# not every test program.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(NORVALIA_APP_ID ar.org.norvalia.retenciones)
execute_process(COMMAND date -u -R -d "${NORVALIA_RELEASE_DATE}"
  OUTPUT_VARIABLE NORVALIA_RELEASE_DATE_RFC OUTPUT_STRIP_TRAILING_WHITESPACE)

set_target_properties(norvalia PROPERTIES INSTALL_RPATH "$ORIGIN/../${NORVALIA_PRIVATE_LIBDIR}")
install(TARGETS norvalia RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS norvalia_core LIBRARY DESTINATION ${NORVALIA_PRIVATE_LIBDIR} NAMELINK_SKIP)
install(FILES ${RUNTIME_TEMPLATES} ${RUNTIME_HELP} ${RUNTIME_SCRIPTS}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/norvalia)

set(PKG_OUT ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${NORVALIA_APP_ID}.metainfo.xml.in
  ${PKG_OUT}/${NORVALIA_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${PKG_OUT}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/norvalia.1.in ${PKG_OUT}/norvalia.1 @ONLY)
# Debian wants both compressed, without a time stamp inside.
add_custom_command(OUTPUT ${PKG_OUT}/changelog.gz ${PKG_OUT}/norvalia.1.gz
  COMMAND gzip -9nc changelog > changelog.gz
  COMMAND gzip -9nc norvalia.1 > norvalia.1.gz
  DEPENDS ${PKG_OUT}/changelog ${PKG_OUT}/norvalia.1
  WORKING_DIRECTORY ${PKG_OUT} VERBATIM)
add_custom_target(norvalia_package_docs ALL DEPENDS ${PKG_OUT}/changelog.gz ${PKG_OUT}/norvalia.1.gz)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/${NORVALIA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PKG_OUT}/${NORVALIA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/norvalia.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/norvalia-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME norvalia.png)
endforeach()
install(FILES ${PKG_OUT}/norvalia.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${PKG_OUT}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvalia)
set(CPACK_PACKAGE_VENDOR NORVALIA)
set(CPACK_PACKAGE_CONTACT "${NORVALIA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "retenciones sindicales para NORVALIA")
# The synopsis is the summary above; this is the long description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Programa de escritorio para la oficina de sueldos de una cooperativa o
empresa que retiene la cuota sindical y la contribucion solidaria para el
sindicato NORVALIA: legajos, liquidacion mensual, envio al servidor del
sindicato, archivo de exportacion, boleta de deposito y backup de la base
local.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://norvalia.org.ar/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
# Loaded at run time, so shlibdeps cannot see them: the embedded engine and its character
# sets (libEngine12.so, libfbintl.so) and gbak for backup and restore.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, firebird3.0-utils")
# Qt's own Spanish texts and the Tahoma the windows are laid out for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-wine")
include(CPack)
