# What the Debian package holds beyond the programs (their install() rules live with their
# targets; CPack takes every install() rule of the project, so new ones need nothing here),
# and the package itself: `cpack -G DEB` in the build folder, or `./run package`.

# Icons at the sizes desktops look for, drawn at build time, and the scalable one.
add_executable(orvel-make-icons ${CMAKE_SOURCE_DIR}/tools/make_icons.cpp)
target_link_libraries(orvel-make-icons PRIVATE orvel_core)
set(ORVEL_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
add_custom_command(OUTPUT ${ORVEL_ICON_DIR}/256x256/apps/orvel.png
                   COMMAND orvel-make-icons ${ORVEL_ICON_DIR}
                   DEPENDS orvel-make-icons
                   COMMENT "Drawing the icons")
add_custom_target(orvel_icons ALL DEPENDS ${ORVEL_ICON_DIR}/256x256/apps/orvel.png)
install(DIRECTORY ${ORVEL_ICON_DIR} DESTINATION share/icons)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/orvel.svg
        DESTINATION share/icons/hicolor/scalable/apps)

install(FILES ${CMAKE_SOURCE_DIR}/resources/orvel.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/help/ DESTINATION share/orvel/help)
# Capture drivers are loaded from this folder only; driver targets install into it.
set(ORVEL_DRIVER_DIR lib/orvel/drivers CACHE STRING "Where capture drivers are installed")
install(DIRECTORY DESTINATION ${ORVEL_DRIVER_DIR})

# Debian wants the copyright file and a compressed changelog in the package's doc folder.
set(ORVEL_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${ORVEL_CHANGELOG}
                   COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/resources/debian/changelog > ${ORVEL_CHANGELOG}
                   DEPENDS ${CMAKE_SOURCE_DIR}/resources/debian/changelog)
add_custom_target(orvel_changelog ALL DEPENDS ${ORVEL_CHANGELOG})
foreach(page orvel orvel-cli)
  set(gz ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${gz}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/resources/man/${page}.1 > ${gz}
                     DEPENDS ${CMAKE_SOURCE_DIR}/resources/man/${page}.1)
  list(APPEND ORVEL_MAN_PAGES ${gz})
endforeach()
add_custom_target(orvel_man_pages ALL DEPENDS ${ORVEL_MAN_PAGES})
install(FILES ${ORVEL_MAN_PAGES} DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright ${ORVEL_CHANGELOG}
        DESTINATION share/doc/orvel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvel)
set(CPACK_PACKAGE_VENDOR "The Orvel developers")
set(CPACK_PACKAGE_CONTACT "The Orvel developers <orvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive analysis and measurement of grey-level images")
# CPack puts the summary in front as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvel thresholds images into overlay planes, filters them with cellular
 logic, labels and measures objects, calibrates lengths and intensities, and
 filters and combines grey images, with every measurement landing in a data
 worksheet. The batch tool orvel-cli runs the same operations on files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plug-ins at run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The Python module needs NumPy at import time (pandas and Dask only for DataFrames and clusters).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-numpy")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pandas, python3-dask, python3-distributed")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
