// Real Syncthing instances for the sync tests: each with a home of its own, listening only on
// 127.0.0.1, with discovery, relays, NAT traversal, upgrades and usage reporting off, and the
// two introduced to each other by id and address, sharing one folder.
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";
import { freePort, waitFor } from "./harness";

const run = promisify(execFile);

export interface SyncthingPeer {
  /** The folder this instance shares, which Norva on its machine is told to use. */
  folder: string;
  id: string;
  /** Starts the instance (again, after `stop`); resolves once its REST interface answers. */
  start: () => Promise<void>;
  /** Ends the instance, as a machine going off line. */
  stop: () => Promise<void>;
  /** Whether it is connected to the other instance now. */
  connected: () => Promise<boolean>;
}

interface Setup {
  home: string;
  folder: string;
  id: string;
  guiPort: number;
  listenPort: number;
  apiKey: string;
}

const env = (home: string) => ({
  ...process.env,
  HOME: home,
  STNODEFAULTFOLDER: "1",
  STNOUPGRADE: "1",
});

async function generate(root: string, name: string): Promise<Setup> {
  const home = join(root, `${name}-home`);
  const folder = join(root, `${name}-folder`);
  await mkdir(home, { recursive: true });
  await mkdir(join(folder, ".stfolder"), { recursive: true });
  await run("syncthing", ["generate", `--home=${home}`, "--no-default-folder"], {
    env: env(home),
  });
  const { stdout } = await run("syncthing", [`--home=${home}`, "--device-id"], { env: env(home) });
  return {
    home,
    folder,
    id: stdout.trim(),
    guiPort: await freePort(),
    listenPort: await freePort(),
    apiKey: `norva-test-${name}-${Math.random().toString(36).slice(2)}`,
  };
}

function configFor(self: Setup, other: Setup): string {
  const device = (peer: Setup, name: string) =>
    `<device id="${peer.id}" name="${name}" compression="metadata" introducer="false">
       <address>tcp://127.0.0.1:${peer.listenPort}</address>
     </device>`;
  return `<configuration version="36">
  <folder id="norva-test" label="Norva" path="${self.folder}" type="sendreceive"
          rescanIntervalS="3600" fsWatcherEnabled="true" fsWatcherDelayS="1">
    <device id="${self.id}"></device>
    <device id="${other.id}"></device>
  </folder>
  ${device(self, "self")}
  ${device(other, "other")}
  <gui enabled="true" tls="false">
    <address>127.0.0.1:${self.guiPort}</address>
    <apikey>${self.apiKey}</apikey>
  </gui>
  <options>
    <listenAddress>tcp://127.0.0.1:${self.listenPort}</listenAddress>
    <globalAnnounceEnabled>false</globalAnnounceEnabled>
    <localAnnounceEnabled>false</localAnnounceEnabled>
    <relaysEnabled>false</relaysEnabled>
    <natEnabled>false</natEnabled>
    <urAccepted>-1</urAccepted>
    <crashReportingEnabled>false</crashReportingEnabled>
    <startBrowser>false</startBrowser>
    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
    <reconnectionIntervalS>1</reconnectionIntervalS>
  </options>
</configuration>
`;
}

function peer(self: Setup, other: Setup, running: Set<ChildProcess>): SyncthingPeer {
  let child: ChildProcess | null = null;
  const rest = async <T>(path: string): Promise<T> => {
    const response = await fetch(`http://127.0.0.1:${self.guiPort}${path}`, {
      headers: { "X-API-Key": self.apiKey },
    });
    if (!response.ok) throw new Error(`${path}: ${response.status}`);
    return (await response.json()) as T;
  };
  const exited = (process: ChildProcess) =>
    new Promise<void>((resolve) => {
      if (process.exitCode !== null || process.signalCode !== null) resolve();
      else process.once("exit", () => resolve());
    });
  return {
    folder: self.folder,
    id: self.id,
    async start() {
      await writeFile(join(self.home, "config.xml"), configFor(self, other));
      child = spawn(
        "syncthing",
        [
          "serve",
          `--home=${self.home}`,
          "--no-browser",
          "--no-restart",
          "--no-upgrade",
          `--logfile=${join(self.home, "syncthing.log")}`,
        ],
        { env: env(self.home), stdio: "ignore" },
      );
      running.add(child);
      await waitFor(`Syncthing ${self.id.slice(0, 7)} to answer`, () =>
        rest<{ ping: string }>("/rest/system/ping").then((answer) => answer.ping === "pong"),
      );
    },
    async stop() {
      if (child === null) return;
      const ending = child;
      child = null;
      ending.kill("SIGTERM");
      await exited(ending);
      running.delete(ending);
    },
    connected: () =>
      rest<{ connections: Record<string, { connected: boolean }> }>(
        "/rest/system/connections",
      ).then((answer) => answer.connections[other.id]?.connected === true),
  };
}

/** Two Syncthing instances under `root` that share one folder; both started. */
export async function startSyncthingPair(
  root: string,
): Promise<{ peers: [SyncthingPeer, SyncthingPeer]; stopAll: () => Promise<void> }> {
  const [a, b] = [await generate(root, "a"), await generate(root, "b")];
  const running = new Set<ChildProcess>();
  const peers: [SyncthingPeer, SyncthingPeer] = [peer(a, b, running), peer(b, a, running)];
  await Promise.all(peers.map((p) => p.start()));
  return {
    peers,
    stopAll: async () => {
      for (const p of peers) await p.stop();
    },
  };
}
