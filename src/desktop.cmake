# The desktop shell: Qt Widgets + WebEngine host with the page embedded.
# Included from src/CMakeLists.txt when TUNOVA_BUILD_DESKTOP is ON.

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Concurrent DBus Gui Quick Widgets WebEngineCore WebEngineWidgets WebChannel)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbisenc vorbis ogg)
pkg_check_modules(OPUSFILE REQUIRED IMPORTED_TARGET opusfile)
# The window's stacking on X11 (app/window_stacking.cpp).
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
find_program(NPM_EXECUTABLE npm REQUIRED)

set(tunova_src ${CMAKE_CURRENT_LIST_DIR})
set(tunova_root ${CMAKE_CURRENT_LIST_DIR}/..)
set(tunova_ui ${tunova_root}/ui)

# The Range header's rules: plain C++ without Qt, so a test table or a fuzzer
# links it alone.
add_library(tunova_byte_range STATIC ${tunova_src}/shell/byte_range.cpp)
target_include_directories(tunova_byte_range PUBLIC ${tunova_src})
target_link_libraries(tunova_byte_range PRIVATE tunova_warnings)

# The rule for stream addresses given from outside the page: Qt Core only, so
# the command line, the single-instance socket and MPRIS share it.
add_library(tunova_stream_address STATIC
  ${tunova_src}/shell/stream_address.cpp ${tunova_src}/shell/stream_address.h)
target_include_directories(tunova_stream_address PUBLIC ${tunova_src})
target_link_libraries(tunova_stream_address PUBLIC Qt6::Core PRIVATE tunova_warnings)

# Pure pieces of the shell (addresses, command line, Ogg-to-WAV device, probe
# file, the choice of rendering path): Qt Core only, so host tests link them
# without a display.
add_library(tunova_shell_core STATIC
  ${tunova_src}/shell/addresses.cpp
  ${tunova_src}/shell/answer_store.cpp
  ${tunova_src}/shell/command_line.cpp
  ${tunova_src}/shell/cover_store.cpp
  ${tunova_src}/shell/dialog_filters.cpp
  ${tunova_src}/shell/local_paths.cpp
  ${tunova_src}/shell/media_files.cpp
  ${tunova_src}/shell/media_pins.cpp
  ${tunova_src}/shell/ogg_wav_device.cpp
  ${tunova_src}/shell/render_path.cpp
  ${tunova_src}/shell/vorbis_probe.cpp)
target_include_directories(tunova_shell_core PUBLIC ${tunova_src})
target_compile_definitions(tunova_shell_core PRIVATE TUNOVA_VERSION="${PROJECT_VERSION}")
target_link_libraries(tunova_shell_core
  PUBLIC Qt6::Core tunova_byte_range tunova_stream_address
  PRIVATE tunova_commands PkgConfig::VORBIS PkgConfig::OPUSFILE tunova_warnings)

# MPRIS 2 on the session bus and the cover files it points clients at: Qt
# Core and D-Bus only, so its test runs on a private bus without a display.
add_library(tunova_mpris STATIC
  ${tunova_src}/shell/mpris.cpp ${tunova_src}/shell/mpris.h
  ${tunova_src}/shell/cover_file.cpp ${tunova_src}/shell/cover_file.h)
set_target_properties(tunova_mpris PROPERTIES AUTOMOC ON)
target_include_directories(tunova_mpris PUBLIC ${tunova_src})
target_link_libraries(tunova_mpris PUBLIC Qt6::Core Qt6::DBus
  PRIVATE Qt6::Concurrent tunova_commands tunova_shell_core tunova_stream_address tunova_warnings)

# Keeps the library tree current (inotify): Qt Core, the commands and the
# bridge's records only, so its test runs without a display.
add_library(tunova_library_watcher STATIC
  ${tunova_src}/shell/library_watcher.cpp ${tunova_src}/shell/library_watcher.h)
set_target_properties(tunova_library_watcher PROPERTIES AUTOMOC ON)
target_include_directories(tunova_library_watcher PUBLIC ${tunova_src})
target_link_libraries(tunova_library_watcher PUBLIC Qt6::Core PRIVATE tunova_bridge tunova_commands tunova_warnings)

# One player per profile: the lock and the local socket a later start hands
# its command line over. Qt Core and Network only, so its test needs no display.
find_package(Qt6 6.4 REQUIRED COMPONENTS Network)
# The desktop's light or dark preference, from the settings portal.
add_library(tunova_color_scheme STATIC
  ${tunova_src}/shell/color_scheme.cpp ${tunova_src}/shell/color_scheme.h)
set_target_properties(tunova_color_scheme PROPERTIES AUTOMOC ON)
target_include_directories(tunova_color_scheme PUBLIC ${tunova_src})
target_link_libraries(tunova_color_scheme PUBLIC Qt6::Core Qt6::DBus PRIVATE tunova_warnings)

add_library(tunova_single_instance STATIC
  ${tunova_src}/shell/single_instance.cpp ${tunova_src}/shell/single_instance.h)
set_target_properties(tunova_single_instance PROPERTIES AUTOMOC ON)
target_include_directories(tunova_single_instance PUBLIC ${tunova_src})
target_link_libraries(tunova_single_instance PUBLIC Qt6::Core Qt6::Network
  PRIVATE tunova_stream_address tunova_warnings)

# The page: built by Vite into the build folder (never into ui/dist, so
# parallel builds do not race), then listed and compiled into a compressed
# resource. Re-runs whenever a page source, asset or build setting changes.
file(GLOB_RECURSE tunova_page_inputs CONFIGURE_DEPENDS
  ${tunova_ui}/src/*.ts ${tunova_ui}/src/*.tsx ${tunova_ui}/src/*.css ${tunova_ui}/src/*.json
  ${tunova_ui}/src/*.js ${tunova_ui}/public/*)
list(FILTER tunova_page_inputs EXCLUDE REGEX "(\\.test\\.tsx?$)|(/src/e2e/)")
set(tunova_page_dir ${CMAKE_CURRENT_BINARY_DIR}/page)
add_custom_command(
  OUTPUT ${tunova_page_dir}/page.qrc
  COMMAND ${NPM_EXECUTABLE} run --silent build -- --outDir ${tunova_page_dir}/dist --emptyOutDir --logLevel warn
  COMMAND ${CMAKE_COMMAND} -DDIST=${tunova_page_dir}/dist -DQRC=${tunova_page_dir}/page.qrc
          -P ${tunova_src}/shell/page_qrc.cmake
  DEPENDS ${tunova_page_inputs}
          ${tunova_ui}/index.html ${tunova_ui}/package.json ${tunova_ui}/package-lock.json
          ${tunova_ui}/vite.config.ts ${tunova_ui}/tsconfig.json
          ${tunova_ui}/tailwind.config.js ${tunova_ui}/postcss.config.js
          ${tunova_src}/shell/page_qrc.cmake
  WORKING_DIRECTORY ${tunova_ui}
  COMMENT "Building the page with Vite"
  VERBATIM)
add_custom_command(
  OUTPUT ${tunova_page_dir}/qrc_page.cpp
  COMMAND Qt6::rcc --name tunova_page --compress-algo zlib --threshold 0
          ${tunova_page_dir}/page.qrc -o ${tunova_page_dir}/qrc_page.cpp
  DEPENDS ${tunova_page_dir}/page.qrc Qt6::rcc
  COMMENT "Embedding the page"
  VERBATIM)
set_source_files_properties(${tunova_page_dir}/qrc_page.cpp PROPERTIES SKIP_AUTOGEN ON GENERATED ON)

add_executable(tunova-desktop
  ${tunova_src}/main.cpp
  ${tunova_src}/app/application.cpp
  ${tunova_src}/app/main_window.cpp
  ${tunova_src}/app/quit_signals.cpp
  ${tunova_src}/app/rendering.cpp
  ${tunova_src}/app/tray.cpp
  ${tunova_src}/app/window_stacking.cpp
  ${tunova_src}/shell/scheme_handler.cpp
  ${tunova_src}/shell/host_object.cpp
  ${tunova_src}/shell/web_page.cpp
  ${tunova_page_dir}/qrc_page.cpp)
set_target_properties(tunova-desktop PROPERTIES AUTOMOC ON)
qt_add_resources(tunova-desktop "tunova_icons"
  PREFIX /icons
  BASE ${tunova_root}/icons
  FILES
    ${tunova_root}/icons/tunova-16.png
    ${tunova_root}/icons/tunova-32.png
    ${tunova_root}/icons/tunova-64.png
    ${tunova_root}/icons/tunova-128.png
    ${tunova_root}/icons/tunova-256.png)
target_link_libraries(tunova-desktop PRIVATE
  tunova_shell_core
  tunova_mpris
  tunova_color_scheme
  tunova_single_instance
  tunova_library_watcher
  tunova_bridge
  Qt6::Quick Qt6::Widgets Qt6::WebEngineWidgets Qt6::WebChannel
  PkgConfig::XCB
  tunova_warnings)
