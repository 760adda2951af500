# Installation and the Debian package (scripts/package runs cpack on the build folder).
#
# Every executable the src/ folder builds goes to bin/, every shared library or plugin it builds
# to lib/shd/; the desktop entry, its icon, the delivered files (report templates, the navigation
# page, the HTML help) and a manual page for shdctl made from its own help texts. The program
# carries the delivered files inside itself as well: a home gets them from there, and the
# package never writes into a user's home, so removing it leaves every user's data alone.
include(GNUInstallDirs)

get_property(_shd_targets DIRECTORY ${PROJECT_SOURCE_DIR}/src PROPERTY BUILDSYSTEM_TARGETS)
set(SHD_INSTALLED_PROGRAMS "")
foreach(t IN LISTS _shd_targets)
  get_target_property(_type ${t} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    install(TARGETS ${t} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND SHD_INSTALLED_PROGRAMS ${t})
  elseif(_type STREQUAL "SHARED_LIBRARY" OR _type STREQUAL "MODULE_LIBRARY")
    install(TARGETS ${t} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/shd)
  endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/shd.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/shd.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/shd-128.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps RENAME shd.png)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/report ${PROJECT_SOURCE_DIR}/resources/web
        DESTINATION ${CMAKE_INSTALL_DATADIR}/shd)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/help/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page: written at install time from what the installed shdctl says of itself, so it
# always lists the commands this build has.
install(CODE "
  set(SHDCTL \"$<TARGET_FILE:shdctl>\")
  set(MAN_OUT \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/ShdctlManPage.cmake\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME shd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "shd developers <shd@localhost>")
set(CPACK_PACKAGE_VENDOR "shd")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "送货单管理系统 - delivery notes for small businesses")
set(CPACK_PACKAGE_DESCRIPTION "Delivery notes (送货单) with their lines, printing through report templates,
sign-back of receipts, statements and reports, on an embedded database or a PostgreSQL server.
shd is the desktop program; shdctl its command-line companion.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the programs link, as Debian's runtime packages that hold them (dpkg-shlibdeps);
# then what they load at run time: Qt's database drivers, platform and image plugins, its
# Chinese texts and the report font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-qpa-plugins, qt6-image-formats-plugins, qt6-translations-l10n, fonts-wqy-microhei")
# The server mode: its Qt driver, and the server's tools for backups and restores.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, postgresql-client")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
