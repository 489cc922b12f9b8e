# Installing and packaging. `cmake --install` puts the program, its assets and the desktop
# integration (menu entry, icons, AppStream metainfo, man page) under the prefix; `cpack`
# makes a Debian package of the same, its dependencies read from the program's shared
# libraries. The prefix is compiled into the program (the last place it looks for assets), so
# a package is configured with CMAKE_INSTALL_PREFIX=/usr.
set(LC_APP_ID org.loopcrew.loopcrew)
set(LC_HOMEPAGE "https://loopcrew.example/" CACHE STRING "Home page named by the package and the metainfo")
set(LC_DOCS_URL "https://loopcrew.example/docs" CACHE STRING
    "Where docs/ is published: the metainfo's screenshots are docs/screenshots/home.png and docs/cast/mode1_1.png")
set(LC_PACKAGE_CONTACT "The LoopCrew developers <packages@loopcrew.example>" CACHE STRING
    "Maintainer of the Debian package")
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(staged ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS loopcrew RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/loopcrew)
install(FILES ${packaging}/${LC_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${packaging}/${LC_APP_ID}.metainfo.xml.in ${staged}/${LC_APP_ID}.metainfo.xml @ONLY)
install(FILES ${staged}/${LC_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

configure_file(${packaging}/loopcrew.6.in ${staged}/loopcrew.6 @ONLY)
add_custom_command(OUTPUT ${staged}/loopcrew.6.gz
  COMMAND gzip -9 -n -c ${staged}/loopcrew.6 > ${staged}/loopcrew.6.gz
  DEPENDS ${staged}/loopcrew.6 VERBATIM)

# The hicolor icons, scaled from the window icon's sprite whenever the sprite changes.
set(icon_sizes 16 22 24 32 48 64 128)
add_executable(lc_make_icons ${packaging}/make_icons.cpp)
target_link_libraries(lc_make_icons PRIVATE PkgConfig::STB nlohmann_json::nlohmann_json lc_flags)
add_custom_command(OUTPUT ${staged}/icons.stamp
  COMMAND lc_make_icons ${PROJECT_SOURCE_DIR}/assets ${staged}/icons ${icon_sizes}
  COMMAND ${CMAKE_COMMAND} -E touch ${staged}/icons.stamp
  DEPENDS lc_make_icons ${PROJECT_SOURCE_DIR}/assets/Sprites/icons.png ${PROJECT_SOURCE_DIR}/assets/Sprites/icons.json)
add_custom_target(lc_install_data ALL DEPENDS ${staged}/loopcrew.6.gz ${staged}/icons.stamp)
install(FILES ${staged}/loopcrew.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(DIRECTORY ${staged}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME loopcrew)
set(CPACK_PACKAGE_VENDOR "The LoopCrew developers")
set(CPACK_PACKAGE_CONTACT ${LC_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music toy: drag beat characters onto a stage and play them in time")
set(CPACK_PACKAGE_DESCRIPTION "Pick one of five play modes, drag beat characters from the palette onto the
row of slots, and every character's dance and loop restarts on one shared
cycle, so the whole crew plays in time.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LC_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
