# Run-time assets copied beside the executables that read them from their own
# folder (assets/fonts/...): the overlay's font now; the launcher's fonts and
# pictures join through the same function.
#
#   kestrova_copy_assets(<target>)  copies them into <target>'s output folder
#                                   before <target> is built; targets sharing a
#                                   folder share one copy.

set(KESTROVA_LATO_REGULAR /usr/share/fonts/truetype/lato/Lato-Regular.ttf CACHE FILEPATH
    "fonts-lato's regular face, shipped as assets/fonts/LatoLatin-Regular.ttf")

function(kestrova_copy_assets target)
  get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    get_target_property(folder ${target} BINARY_DIR)
  endif()
  string(MD5 key "${folder}")
  string(SUBSTRING ${key} 0 10 key)
  set(assets kestrova_assets_${key})
  if(NOT TARGET ${assets})
    if(NOT EXISTS "${KESTROVA_LATO_REGULAR}")
      message(WARNING "The overlay font ${KESTROVA_LATO_REGULAR} was not found (fonts-lato, "
                      "scripts/install-deps.sh): the game's state panel will use ImGui's own font.")
      return()
    endif()
    set(font ${folder}/assets/fonts/LatoLatin-Regular.ttf)
    add_custom_command(OUTPUT ${font}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/assets/fonts
      COMMAND ${CMAKE_COMMAND} -E copy ${KESTROVA_LATO_REGULAR} ${font}
      DEPENDS ${KESTROVA_LATO_REGULAR}
      COMMENT "Copying the overlay font into ${folder}/assets/fonts"
      VERBATIM)
    add_custom_target(${assets} DEPENDS ${font})
  endif()
  add_dependencies(${target} ${assets})
endfunction()

# The game builds, once every folder has made its targets.
function(kestrova_copy_game_assets)
  foreach(game kestrova kestrova-interp)
    if(TARGET ${game})
      kestrova_copy_assets(${game})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL kestrova_copy_game_assets)
