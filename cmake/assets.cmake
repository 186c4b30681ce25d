# Run-time assets copied beside the executables that read them from their own
# folder (assets/fonts/..., assets/img/...): the overlay's font and the
# launcher's fonts and pictures.
#
#   kestrova_copy_assets(<target>)  copies them into <target>'s output folder
#                                   before <target> is built; targets sharing a
#                                   folder share one copy.

set(KESTROVA_LATO_REGULAR /usr/share/fonts/truetype/lato/Lato-Regular.ttf CACHE FILEPATH
    "fonts-lato's regular face, shipped as assets/fonts/LatoLatin-Regular.ttf")
set(KESTROVA_SYMBOLS_FONT /usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf CACHE FILEPATH
    "fonts-noto-core's symbols face, shipped as assets/fonts/NotoSansSymbols2-Regular.ttf")
set(KESTROVA_JAPANESE_FONT /usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf CACHE FILEPATH
    "fonts-vlgothic's face, shipped as assets/fonts/NotoSansJP-Subset.ttf")

# The launcher's fallback faces and its pictures (drawn at build time by the
# project's own generator) join the overlay font in the same folder.
function(kestrova_launcher_assets folder out_var)
  set(files)
  foreach(pair "${KESTROVA_SYMBOLS_FONT}|NotoSansSymbols2-Regular.ttf" "${KESTROVA_JAPANESE_FONT}|NotoSansJP-Subset.ttf")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 src)
    list(GET pair 1 name)
    if(EXISTS "${src}")
      add_custom_command(OUTPUT ${folder}/assets/fonts/${name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/assets/fonts
        COMMAND ${CMAKE_COMMAND} -E copy ${src} ${folder}/assets/fonts/${name}
        DEPENDS ${src} VERBATIM)
      list(APPEND files ${folder}/assets/fonts/${name})
    else()
      message(WARNING "The launcher font ${src} was not found (scripts/install-deps.sh): "
                      "the launcher draws without it.")
    endif()
  endforeach()
  if(NOT TARGET launcher_assets_gen)
    add_executable(launcher_assets_gen ${PROJECT_SOURCE_DIR}/launcher/ui/assets_gen/launcher_assets_gen.cpp)
    kestrova_plain_link(launcher_assets_gen)
    # The pictures are written with stb_image_write (libstb-dev).
    find_library(KESTROVA_ASSETS_STB_LIBRARY stb REQUIRED)
    target_link_libraries(launcher_assets_gen PRIVATE ${KESTROVA_ASSETS_STB_LIBRARY})
  endif()
  set(stamp ${folder}/assets/img/pad_nes.tga)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/assets/img
    COMMAND launcher_assets_gen ${folder}/assets/img
    DEPENDS launcher_assets_gen VERBATIM)
  list(APPEND files ${stamp})
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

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
    kestrova_launcher_assets(${folder} launcher_files)
    add_custom_target(${assets} DEPENDS ${font} ${launcher_files})
  endif()
  add_dependencies(${target} ${assets})
endfunction()

# The game builds, once every folder has made its targets.
function(kestrova_copy_game_assets)
  foreach(game kestrova kestrova-interp launcher_ui_tests)
    if(TARGET ${game})
      kestrova_copy_assets(${game})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL kestrova_copy_game_assets)
