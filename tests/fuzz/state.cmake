# The save-state loader.
kestrova_fuzz_target(state_load_fuzz StateLoadFuzzCorpus kestrova_host)
