# Test fixtures of the native translation (included after tests/):
# - small programs of the project's own under tests/fixtures/, assembled and
#   translated by kestrova-gen at build time into libraries the long machine
#   runs link, so that the translator's output is compiled and compared with
#   the interpreter;
# - the app tests run the translator (to regenerate the committed demo unit)
#   and the game build `kestrova`.
set(native_fixture_dir ${CMAKE_BINARY_DIR}/tests/fixtures)
file(MAKE_DIRECTORY ${native_fixture_dir})
set(native_fixture_strict ${CMAKE_SOURCE_DIR}/demo/cmake/assemble.cmake)

# tests/fixtures/<name>.s, .cfg and .entries -> library <name>_program, whose
# GeneratedProgram is `<name>_program`; the core tests see the cartridge as
# KESTROVA_<NAME>_CART.
function(native_fixture name)
  # Only the long machine runs use them.
  if(NOT TARGET machine_run_tests)
    return()
  endif()
  set(src ${CMAKE_SOURCE_DIR}/tests/fixtures/${name}.s)
  set(cfg ${CMAKE_SOURCE_DIR}/tests/fixtures/${name}.cfg)
  set(entries ${CMAKE_SOURCE_DIR}/tests/fixtures/${name}.entries)
  set(obj ${native_fixture_dir}/${name}.o)
  set(cart ${native_fixture_dir}/${name}.nes)
  set(unit ${native_fixture_dir}/${name}_program.cpp)
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -DTOOL=${KESTROVA_CA65} "-DARGS=-I;${CMAKE_SOURCE_DIR}/tests/fixtures;-o;${obj};${src}" -P ${native_fixture_strict}
    DEPENDS ${src} ${CMAKE_SOURCE_DIR}/tests/fixtures/ppu_flag_timing.inc ${native_fixture_strict}
    COMMENT "Assembling tests/fixtures/${name}.s"
    VERBATIM)
  add_custom_command(
    OUTPUT ${cart}
    COMMAND ${CMAKE_COMMAND} -DTOOL=${KESTROVA_LD65} "-DARGS=-C;${cfg};-o;${cart};${obj}" -P ${native_fixture_strict}
    DEPENDS ${obj} ${cfg} ${native_fixture_strict}
    COMMENT "Linking ${name}.nes"
    VERBATIM)
  add_custom_command(
    OUTPUT ${unit}
    COMMAND kestrova-gen ${cart} --entries ${entries} --out ${unit} --symbol ${name}_program --name ${name}
    DEPENDS kestrova-gen ${cart} ${entries}
    COMMENT "Translating ${name}.nes"
    VERBATIM)
  add_library(${name}_program STATIC ${unit})
  kestrova_plain_link(${name}_program)
  target_link_libraries(${name}_program PUBLIC kestrova_machine)
  string(TOUPPER ${name} upper)
  target_link_libraries(machine_run_tests PRIVATE ${name}_program)
  target_compile_definitions(machine_run_tests PRIVATE KESTROVA_${upper}_CART="${cart}")
endfunction()

native_fixture(native_ops)
native_fixture(native_banks)
native_fixture(ppu_hit_timing)
native_fixture(ppu_overflow_timing)
native_fixture(ppu_overflow_cut)
native_fixture(ppu_overflow_clear_cut)

add_dependencies(app_tests kestrova kestrova-gen)
target_compile_definitions(app_tests PRIVATE
  KESTROVA_EXE="$<TARGET_FILE:kestrova>"
  KESTROVA_GEN_EXE="$<TARGET_FILE:kestrova-gen>"
  KESTROVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
