# The launcher's config.ini readers: [KeyMap], [GamepadMap], [Controller.<guid>].
kestrova_fuzz_target(binds_readers_fuzz BindsReadersFuzzCorpus kestrova_launcher_core)
