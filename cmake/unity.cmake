# Unity batches: files of one folder whose file-local names do not meet compile
# as one unit (cmake/unity_batches.py picks them), which reads the headers the
# files share, their precompiled header among them, and makes the templates
# they use once a batch rather than once a file. A batch never spans two
# folders, so that an object still lies in one room for the link check
# (scripts/check_layers.py), and the same files always make the same batches.
# Without Python the files compile one by one.
#
#   kestrova_unity_groups(SIZE N ROOT DIR (DIRECTORY DIR | TARGET T) FILES F... [--set NAME F...]...)
#       the files that join a batch get their UNITY_GROUP, as seen from DIRECTORY
#       or from the directory that made target T
#   kestrova_unity_library(TARGET...)
#       each target's own sources compile in batches of eight; an edit of one
#       configures again, so that its names are read again
find_package(Python3 COMPONENTS Interpreter)

function(kestrova_unity_groups)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "SIZE;ROOT;DIRECTORY;TARGET" "FILES")
  if(NOT Python3_Interpreter_FOUND)
    return()
  endif()
  if(arg_TARGET)
    set(scope TARGET_DIRECTORY ${arg_TARGET})
  else()
    set(scope DIRECTORY ${arg_DIRECTORY})
  endif()
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py ${arg_SIZE} ${arg_ROOT} ${arg_FILES}
    OUTPUT_VARIABLE batches RESULT_VARIABLE failed)
  if(failed)
    message(WARNING "cmake/unity_batches.py failed: the files compile one by one")
    return()
  endif()
  string(REPLACE "\n" ";" batches "${batches}")
  foreach(line ${batches})
    # "GROUP FILE": the group's name holds no space, the file's path may.
    string(FIND "${line}" " " at)
    string(SUBSTRING "${line}" 0 ${at} group)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${line}" ${at} -1 file)
    set_source_files_properties(${file} ${scope} PROPERTIES UNITY_GROUP ${group})
  endforeach()
endfunction()

function(kestrova_unity_library)
  foreach(target ${ARGN})
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(files)
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${source} NORMALIZE ours)
      if(ours AND source MATCHES "\\.cpp$")
        list(APPEND files ${source})
      endif()
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    kestrova_unity_groups(SIZE 8 ROOT ${PROJECT_SOURCE_DIR} TARGET ${target} FILES ${files})
  endforeach()
endfunction()
