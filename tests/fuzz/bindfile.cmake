# The binding files' readers and the INI setter.
foreach(reader ini pad_binds psx_keybinds n64_cfg nes_keybinds genesis gb_prefs ctrl_keybinds)
  kestrova_fuzz_target(bindfile_${reader}_fuzz BindFileFuzzCorpus kestrova_launcher_core)
endforeach()
