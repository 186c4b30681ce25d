# The game window's readers: config.ini (and keybinds.ini) with the key and
# controller names, the --virtual-pad script, and the control port's request
# lines and JSON members.
kestrova_fuzz_target(window_config_ini_fuzz WindowConfigIniFuzzCorpus kestrova_window)
kestrova_fuzz_target(virtual_pad_fuzz VirtualPadFuzzCorpus kestrova_window)
kestrova_fuzz_target(control_port_fuzz ControlPortFuzzCorpus kestrova_window)
