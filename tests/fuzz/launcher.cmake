# The launcher's debug script (TVQ_SCRIPT).
kestrova_fuzz_target(debug_script_fuzz DebugScriptFuzzCorpus kestrova_launcher_core)
