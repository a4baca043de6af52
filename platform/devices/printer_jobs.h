// Print jobs. A printer port's job begins with its first byte and ends
// when the port has had no byte for lptN.job_idle_ms of machine time, or
// when the program ends (its ports close). At the end of a job its output
// is closed: a pipe's command sees the end of its input and is waited for
// (so a print queue prints at once), and the next byte begins a new job:
// a new command, or with a "jobs:DIR" output a new file.
#pragma once
#include <string>

namespace pc {

// Ends the jobs of this process whose idle time is over. The clock calls it
// whenever it is read, so a job ends while the program waits for a key.
void printer_jobs_tick();

// True for outputs whose job opens them with its first byte, not with a
// status question: "pipe:" (one command per job) and "jobs:DIR".
bool printer_output_per_job(const std::string& output);

// The output a new job of LPT`port + 1` opens: for "jobs:DIR" the file
// DIR/lptN-NNNN.prn with the number after the highest one there (DIR is
// made when missing; relative to the machine directory unless absolute),
// any other output as it is.
std::string printer_job_output(const std::string& output, int port, const std::string& machine_dir);

}  // namespace pc
