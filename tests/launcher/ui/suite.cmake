# The launcher's window side: the GUI test harness (rig, png_probe, the frame
# loop stand-in, fixture host, runner) and the GUI suite. The suite runs on the
# headless video driver (EGL on Mesa's software renderer), hidden windows;
# one test starts its own Xvfb.
set(kestrova_lt_dir ${CMAKE_CURRENT_SOURCE_DIR}/launcher)
file(GLOB kestrova_lt_support CONFIGURE_DEPENDS ${kestrova_lt_dir}/support/*.cpp)
list(FILTER kestrova_lt_support EXCLUDE REGEX "_main\\.cpp$")
add_library(kestrova_launcher_test_support STATIC ${kestrova_lt_support})
# Its temporary folders are the tests' shared scratch folders.
target_link_libraries(kestrova_launcher_test_support PUBLIC kestrova_launcher_ui kestrova_launcher_core
                      kestrova_test_support)

# png_probe: screenshot checks from the command line (build/tests/png_probe).
add_executable(png_probe ${kestrova_lt_dir}/support/png_probe_main.cpp)
target_link_libraries(png_probe PRIVATE kestrova_launcher_test_support)

add_executable(launcher_fixture_host ${kestrova_lt_dir}/support/fixture_host_main.cpp)
target_link_libraries(launcher_fixture_host PRIVATE kestrova_launcher_test_support)
# A folder of its own: the launcher keeps files beside its executable
# (keybinds, remembered selection), which must not meet the files the window
# tests keep beside theirs while both run at once.
set_target_properties(launcher_fixture_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fixture_host)
kestrova_copy_assets(launcher_fixture_host)

# The shared base's tests and helpers, and one sub-folder per family of
# screens, as in launcher/ui/.
file(GLOB kestrova_lt_tests CONFIGURE_DEPENDS ${kestrova_lt_dir}/ui/*.cpp ${kestrova_lt_dir}/ui/*/*.cpp)
add_executable(launcher_ui_tests ${kestrova_lt_tests})
kestrova_test_program(launcher_ui_tests)
# The mod provider the commit job's screenshot scripts, and the card
# service behind the memory card manager's screens.
target_sources(launcher_ui_tests PRIVATE ${kestrova_lt_dir}/mods/test_mod_provider.cpp
               ${kestrova_lt_dir}/mods/test_card_service.cpp)
# The launcher's entry is also shown as the game window's start-up calls it.
target_link_libraries(launcher_ui_tests PRIVATE kestrova_launcher_test_support kestrova_test_support
                      kestrova_app kestrova_test_main)
add_dependencies(launcher_ui_tests png_probe launcher_fixture_host)
target_compile_definitions(launcher_ui_tests PRIVATE
  KESTROVA_PNG_PROBE="$<TARGET_FILE:png_probe>"
  KESTROVA_FIXTURE_HOST="$<TARGET_FILE:launcher_fixture_host>")
# The headless settings are made by the suite itself (ui/gui_env.cpp) and
# by the runner for the programs it starts, so a bare run is headless too.
# The shell's screenshots run the game itself, launcher first.
add_dependencies(launcher_ui_tests kestrova)
target_compile_definitions(launcher_ui_tests PRIVATE KESTROVA_GAME_EXE="$<TARGET_FILE:kestrova>")
# The Dashboard's screenshots show the demo cartridge's verdict.
kestrova_test_demo_cart(launcher_ui_tests)
kestrova_register_tests(launcher_ui_tests gui)

# The launcher core's tests of the entry use the scratch helpers too.
target_sources(launcher_tests PRIVATE ${kestrova_lt_dir}/support/scratch.cpp)
