# Install layout: the program, its desktop entry, its icons in the hicolor theme and the bundle
# icons where the program names them (VELMO_BUNDLE_ICON_DIR).
include(GNUInstallDirs)
# The desktop entry is named by the application's identifier (VELMO_APP_ID) and names its icon so.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/main/desktop/app.desktop.in
               ${CMAKE_CURRENT_BINARY_DIR}/${VELMO_APP_ID}.desktop @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${VELMO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(VELMO_ICON_DIR ${CMAKE_SOURCE_DIR}/config/desktop-icons)
foreach(pair "32x32.png:32x32" "128x128.png:128x128" "128x128@2x.png:256x256" "icon.png:512x512")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 size)
  install(FILES ${VELMO_ICON_DIR}/${file}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${VELMO_APP_ID}.png)
endforeach()
install(FILES ${VELMO_ICON_DIR}/32x32.png ${VELMO_ICON_DIR}/128x128.png
              ${VELMO_ICON_DIR}/128x128@2x.png ${VELMO_ICON_DIR}/icon.png ${VELMO_ICON_DIR}/icon.ico
        DESTINATION ${VELMO_BUNDLE_ICON_DIR})
