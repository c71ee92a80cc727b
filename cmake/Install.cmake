# `cmake --install build --prefix PREFIX` (DESTDIR works too): the program, its media module, the
# assets and the desktop files under the usual places. The program finds everything relative to
# itself (PREFIX/bin/../share/brimvale, PREFIX/bin/../lib/brimvale), so any prefix works.
include(GNUInstallDirs)

install(TARGETS brimvale RUNTIME DESTINATION bin)
install(TARGETS brimvale_media LIBRARY DESTINATION lib/brimvale)
install(DIRECTORY ${BRIMVALE_ASSET_DIR}/ DESTINATION share/brimvale)

install(FILES ${CMAKE_SOURCE_DIR}/dist/brimvale.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/org.brimvale.Brimvale.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/dist/brimvale.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(BRIMVALE_ICON_DIR)
  install(DIRECTORY ${BRIMVALE_ICON_DIR}/hicolor DESTINATION share/icons)
endif()
