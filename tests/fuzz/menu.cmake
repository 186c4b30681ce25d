# The save-state slots' files and pictures.
kestrova_fuzz_target(state_thumbnail_fuzz StateThumbnailFuzzCorpus kestrova_menu)
