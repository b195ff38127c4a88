# Installation into a prefix (`cmake --install build --prefix DIR`) and the
# Debian package (`cpack --config build/CPackConfig.cmake -G DEB`): the
# program, its desktop entry, its icons in the hicolor theme and its AppStream
# metainfo. Included from the top-level CMakeLists.txt.

include(GNUInstallDirs)

set(tunova_packaging ${CMAKE_CURRENT_LIST_DIR})

if(TARGET tunova-desktop)
  install(TARGETS tunova-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${tunova_packaging}/tunova-desktop.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${tunova_packaging}/app.tunova.player.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The PNGs are rendered from the SVG by scripts/make-icons and committed.
  foreach(size IN ITEMS 16 22 24 32 48 64 128 256 512)
    install(FILES ${CMAKE_SOURCE_DIR}/icons/tunova-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME tunova-desktop.png)
  endforeach()
  # Debian's place for the copyright and licences of what the package holds
  # (the program and the libraries its page embeds).
  install(FILES ${tunova_packaging}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/icons/tunova.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME tunova-desktop.svg)
endif()

set(CPACK_PACKAGE_NAME tunova-desktop)
set(CPACK_PACKAGE_VENDOR "The Tunova Desktop contributors")
set(CPACK_PACKAGE_CONTACT "The Tunova Desktop contributors <contributors@tunova.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Local music player for the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Tunova Desktop plays the music files on your computer, in Hebrew and English: twenty queues, \
an equalizer, pitch shift, speed, crossfade, synchronized lyrics, smart and M3U playlists, a tag \
editor and live radio, with media keys and the desktop's sound menu through MPRIS.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tunova-desktop)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The debugging information of a RelWithDebInfo build would make the package
# several times larger; it stays in the build folder.
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tunova.app")
# Libraries the program links come from dpkg-shlibdeps. What it loads at run
# time is named here: the web engine's helper process, Qt's platform plugins
# (the X11/Wayland window), the D-Bus daemon for the sound menu, and xdg-open
# for links and "show in folder".
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, qt6-qpa-plugins, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, dbus-user-session | dbus-x11")

include(CPack)

# The installed tree and the package, checked by their validators.
if(TARGET tunova-desktop)
  add_test(NAME desktop.install COMMAND ${CMAKE_SOURCE_DIR}/tests/install_test.sh ${CMAKE_BINARY_DIR})
  add_test(NAME desktop.package COMMAND ${CMAKE_SOURCE_DIR}/tests/package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(desktop.package PROPERTIES TIMEOUT 900)
endif()
