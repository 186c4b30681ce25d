# The ROM patch appliers (IPS, IPS32, BPS).
kestrova_fuzz_target(patch_fuzz PatchFuzzCorpus kestrova_launcher_core)
if(TARGET patch_fuzz)
  # At the top of the fuzz tree, where the patch checks are run from by hand.
  set_target_properties(patch_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
