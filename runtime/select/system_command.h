// system_command: a command line run through the command interpreter,
// waited for; its exit status, or -1 when it could not be run.
#pragma once

int run_system_command(const char* line);
