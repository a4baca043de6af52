// The BIOS printer service: three parallel ports whose status bytes and
// outputs the machine settings give. Bytes sent go to the port's output and
// into the trace, and take the port's time per byte on the virtual clock.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/bios.h"
#include "platform/clock.h"
#include "platform/video/cp437.h"
#include "platform/devices/kbd_ring.h"
#include "platform/devices/lpt_sink.h"
#include "platform/devices/printer_jobs.h"
#include "platform/machine/machine.h"
#include "platform/events/machine_events.h"

namespace pc {
namespace {

constexpr int kPorts = 3;

struct Port {
  bool configured = false;
  int status = 0x90;        // lptN.status
  long long after_count = -1;  // lptN.status_after: from this many bytes on...
  int after_status = 0;     // ...the status is this
  unsigned byte_ms = 0;
  std::string output;
  // A device's own status, read when the port is initialised or asked
  // (asking a USB printer costs a round trip, too much for every byte).
  int device_status = -1;
  bool fault_traced = false;
  LptSink sink;
  // The print job: open from its first byte until lptN.job_idle_ms of
  // machine time pass without one.
  unsigned idle_ms = 5000;
  bool job_open = false;
  uint64_t job_last_ms = 0;         // machine time of the job's last byte
  unsigned long long job_seen = 0;  // the port's byte count at the last clock tick
  // The status every byte gets while nothing can change it (the output is
  // open and sound, no status change is due, no byte time): set by a byte
  // sent the plain way, -1 again once anything of the above may change.
  int steady_status = -1;
};

// The printer state of the process on its machine.
struct Printers : ServiceState {
  Port ports[kPorts];
};

// The ports' per-process state (open outputs, buffers) lives
// with the process; when the process detaches its destruction hands on the
// last bytes and waits for pipe commands.
Printers& printers(Process& p) {
  if (!p.printers) p.printers = std::make_unique<Printers>();
  return static_cast<Printers&>(*p.printers);
}

std::string key(int port, const char* field) { return "lpt" + std::to_string(port + 1) + "." + field; }

void configure(Port& pt, int port) {
  pt.status = int(setting_long(key(port, "status"), 0x90)) & 0xFF;
  const std::string& after = setting(key(port, "status_after"));
  size_t colon = after.find(':');
  if (colon != std::string::npos) {
    pt.after_count = std::strtoll(after.c_str(), nullptr, 0);
    pt.after_status = int(std::strtol(after.c_str() + colon + 1, nullptr, 0)) & 0xFF;
  }
  pt.byte_ms = unsigned(setting_long(key(port, "byte_ms"), 0));
  pt.output = setting(key(port, "output"));
  pt.idle_ms = unsigned(setting_long(key(port, "job_idle_ms"), 5000));
  pt.configured = true;
}

// Opens the output the first time the port is used, and again when
// initialising a port whose output failed. An output made per job (a
// command, a job file) is opened by the job's first byte only, so that a
// status question makes no empty job.
void open_output(Port& pt, int port, bool retry, bool sending = false) {
  if (pt.sink.is_open() && !(retry && pt.sink.fault())) return;
  if (!sending && printer_output_per_job(pt.output)) {
    if (retry) pt.sink.close();  // the next byte tries anew
    return;
  }
  pt.sink.open(printer_job_output(pt.output, port, proc().dir), proc().dir, "lpt" + std::to_string(port + 1) + ".log");
  pt.fault_traced = false;
  pt.steady_status = -1;
}

// Ends the port's job: its output closes (a command is waited for) and the
// next byte opens it again for a new job.
void end_job(Port& pt) {
  pt.job_open = false;
  pt.sink.close();
  pt.steady_status = -1;
}

// The job's idle time is over at machine time `now`.
bool job_idle(const Port& pt, uint64_t now) {
  return pt.job_open && pt.idle_ms > 0 && now >= pt.job_last_ms + pt.idle_ms;
}

void trace_fault(Port& pt, int port) {
  if (!pt.sink.fault() || pt.fault_traced) return;
  pt.fault_traced = true;
  MachineEvent(EV_PRINTER_FAULT)
      .num("port", port)
      .str("output", pt.output)
      .str("error", std::strerror(pt.sink.fault_errno()))
      .raise();
}

int status_of(const MachineState* st, const Port& pt, int port) {
  int s = pt.device_status;
  if (s < 0) {
    s = pt.status;
    if (pt.after_count >= 0 && (long long)st->lpt_bytes[port] >= pt.after_count) s = pt.after_status;
  }
  return s | pt.sink.fault();
}

bool takes_bytes(int status) {
  return (status & PRN_SELECTED) && !(status & (PRN_PAPER_OUT | PRN_TIMEOUT | PRN_IO_ERROR));
}

// Runs for every byte a program prints: the process is looked up once by
// the caller and the status worked out from what is at hand.
int send_byte(Process& p, Port& pt, int port, uint8_t byte) {
  MachineState* st = p.st;
  int s = status_of(st, pt, port);
  if (!takes_bytes(s)) {
    s |= PRN_TIMEOUT;  // the BIOS gave up waiting for the printer
  } else if (!pt.sink.put(byte)) {
    trace_fault(pt, port);
    s = status_of(st, pt, port) | PRN_TIMEOUT;
  } else {
    ++st->lpt_bytes[port];
    pt.job_open = true;
    pt.job_last_ms = st->time_ms;
    // Nobody traces the bytes in most runs: then the byte is only counted.
    if (!p.fast_paths || proc_event_wanted(EV_PRINTER)) {
      char c = char(byte);
      MachineEvent(EV_PRINTER).num("port", port).dos_text("bytes", std::string_view(&c, 1)).raise();
    }
    if (pt.after_count >= 0) s = status_of(st, pt, port);
  }
  if (pt.byte_ms && st->clock_virtual) {
    st->time_ms += pt.byte_ms;
    script_release_due(st);
  }
  return s;
}

// The port whose status is steady (see Port) while nobody traces its
// bytes, for a byte sent at machine time `now`; nullptr otherwise.
inline Port* steady_port(Process& p, int port, uint64_t now) {
  if (!p.printers || proc_event_wanted(EV_PRINTER)) return nullptr;
  Port& pt = static_cast<Printers&>(*p.printers).ports[port];
  return pt.steady_status < 0 || job_idle(pt, now) ? nullptr : &pt;
}

// The send to a steady port: the byte goes into the output's buffer (out
// to the output when that is due) and is counted.
[[gnu::noinline]] int send_steady(Process& p, Port& pt, int port, uint8_t byte) {
  MachineState* st = p.st;
  int s = pt.steady_status;
  if (pt.sink.put(byte)) {
    ++st->lpt_bytes[port];
    pt.job_last_ms = st->time_ms;
  } else {  // the output failed on this byte
    pt.steady_status = -1;
    trace_fault(pt, port);
    s = status_of(st, pt, port) | PRN_TIMEOUT;
  }
  st->lpt_status[port] = uint8_t(s);
  return s;
}

}  // namespace

void printer_ports_close() {
  if (proc_attached()) proc().printers.reset();
}

void printer_jobs_tick() {
  Process& p = proc();
  if (!p.printers) return;
  MachineState* st = p.st;
  for (int port = 0; port < kPorts; ++port) {
    Port& pt = static_cast<Printers&>(*p.printers).ports[port];
    if (!pt.job_open) continue;
    // On the real clock the machine time is only brought up to date when
    // the clock is read, so a byte since the last look counts as now.
    if (!st->clock_virtual && st->lpt_bytes[port] != pt.job_seen) {
      pt.job_seen = st->lpt_bytes[port];
      pt.job_last_ms = st->time_ms;
      continue;
    }
    if (job_idle(pt, st->time_ms)) end_job(pt);
  }
}

}  // namespace pc

namespace pc {
namespace {

// Everything but the fast send, out of line so that the fast send pays for
// no frame of its own.
[[gnu::noinline]] int bios_printer_steps(Process& p, int function, int port, int byte);

}  // namespace
}  // namespace pc

int bios_printer(int function, int port, int byte) {
  using namespace pc;
  if (port < 0 || port >= kPorts) return 0;
  Process& p = proc();
  if (function == BIOS_PRN_SEND) {
    MachineState* st = p.st;
    const uint64_t now = st->time_ms;
    if (Port* pt = steady_port(p, port, now)) {
      // Most bytes only go into the buffer: done here, without a call.
      if (!pt->sink.buffers_next()) return send_steady(p, *pt, port, uint8_t(byte));
      pt->sink.buffer(uint8_t(byte));
      ++st->lpt_bytes[port];
      pt->job_last_ms = now;
      st->lpt_status[port] = uint8_t(pt->steady_status);
      return pt->steady_status;
    }
  }
  return bios_printer_steps(p, function, port, byte);
}

namespace pc {
namespace {

int bios_printer_steps(Process& p, int function, int port, int byte) {
  Printers& pr = printers(p);
  Port& pt = pr.ports[port];
  if (!pt.configured) configure(pt, port);
  int status;
  switch (function) {
    case BIOS_PRN_SEND:
      if (job_idle(pt, p.st->time_ms)) end_job(pt);
      if (!pt.sink.is_open()) open_output(pt, port, false, true);
      status = send_byte(p, pt, port, uint8_t(byte));
      // The next bytes take the fast send while nothing can change their status.
      if (p.fast_paths && pt.job_open && pt.sink.is_open() && !pt.sink.fault() && pt.after_count < 0 &&
          !pt.byte_ms && takes_bytes(status))
        pt.steady_status = status;
      break;
    case BIOS_PRN_INIT:
    case BIOS_PRN_STATUS:
      pt.steady_status = -1;  // the device's own status is read anew
      open_output(pt, port, function == BIOS_PRN_INIT);
      pt.sink.flush();
      trace_fault(pt, port);
      pt.device_status = pt.sink.device_status();
      status = status_of(p.st, pt, port);
      MachineEvent(function == BIOS_PRN_INIT ? EV_PRINTER_INIT : EV_PRINTER_STATUS)
          .num("port", port)
          .num("status", status)
          .raise();
      break;
    default:
      status = status_of(p.st, pt, port);
  }
  p.st->lpt_status[port] = uint8_t(status);
  return status;
}

}  // namespace
}  // namespace pc
