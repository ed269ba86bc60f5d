// The names of the desktop rows the peers add their columns to: one source for both files.
export function rowNames(cpuSeconds: number, soakMinutes: number) {
  return {
    start: "Start to interactive",
    pss: "Memory (PSS), both pages loaded",
    soak: `Memory (PSS) after ${soakMinutes} min with a timer running`,
    cpuTicking: `CPU, ${cpuSeconds} s ticking`,
    cpuHidden: `CPU, ${cpuSeconds} s ticking, both windows hidden`,
    cpuIdle: `CPU, ${cpuSeconds} s idle`,
  };
}
