// What the job record's code and the setup wizard's code share inside the
// launcher core: the disc test, the previous-BIOS rules and the closing rule
// of a finished job.
#pragma once

struct LauncherModel;

bool job_disc_console(const LauncherModel* m);
bool job_disc_accepted(const LauncherModel* m);
// Puts back the BIOS that was in use before the wizard adopted a new one.
void job_restore_previous_bios(LauncherModel* m);
// After a failed build or a BIOS prepare: back to the rebuild route when the
// build is still owed.
void job_closing_rule(LauncherModel* m);
