// Tray hosts for the whole-program tests: a stand-in StatusNotifierWatcher, real panels
// (xfce4-panel hosts SNI and XEmbed, tint2 only XEmbed), and what the tests read off the
// screen: window geometry, the icon's box and its brightness, the menu a right click opens.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdir, writeFile } from "node:fs/promises";
import { join, resolve } from "node:path";
import { waitFor, windowByRole, windowsOf, type Desktop, type RunningApp } from "../harness";

const FIXTURES = resolve(import.meta.dirname);

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Helper {
  process: ChildProcess;
  output(): string;
  stop(): Promise<void>;
}

function startHelper(desktop: Desktop, command: string, args: string[]): Helper {
  const child = spawn(command, args, { env: desktop.env, stdio: ["pipe", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d: Buffer) => (output += d.toString()));
  child.stderr.on("data", (d: Buffer) => (output += d.toString()));
  return {
    process: child,
    output: () => output,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const done = new Promise((r) => child.once("exit", r));
      child.kill("SIGTERM");
      const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
      await done;
      clearTimeout(timer);
    },
  };
}

/** A StatusNotifierWatcher with a host, standing in for a panel; it reports registrations. */
export async function startFakeWatcher(desktop: Desktop) {
  const helper = startHelper(desktop, "/usr/bin/python3", [join(FIXTURES, "fake_watcher.py")]);
  await waitFor("the fake watcher", () => helper.output().includes("ready"), 15_000);
  return {
    ...helper,
    registrations: () => [...helper.output().matchAll(/^registered (\S+)$/gm)].map((m) => m[1]),
  };
}

/** Calls a D-Bus method with gdbus; resolves with gdbus's printed answer. */
export function gdbusCall(
  desktop: Desktop,
  dest: string,
  path: string,
  method: string,
  ...args: string[]
): Promise<string> {
  return desktop.x("gdbus", [
    "call",
    "--session",
    "-d",
    dest,
    "-o",
    path,
    "-m",
    method,
    "--",
    ...args,
  ]);
}

/** A string property of the tray item that program `pid` exports, as a host reads it. */
export async function itemProperty(desktop: Desktop, pid: number, name: string): Promise<string> {
  const answer = await gdbusCall(
    desktop,
    `org.kde.StatusNotifierItem-${pid}-1`,
    "/StatusNotifierItem",
    "org.freedesktop.DBus.Properties.Get",
    "org.kde.StatusNotifierItem",
    name,
  );
  return /^\(<(?:objectpath )?'(.*)'>,\)$/s.exec(answer.trim())?.[1] ?? answer;
}

/** The item's menu entries as the host reads them through com.canonical.dbusmenu. */
export async function menuEntries(desktop: Desktop, item: string) {
  const layout = await gdbusCall(
    desktop,
    item,
    "/MenuBar",
    "com.canonical.dbusmenu.GetLayout",
    "0",
    "-1",
    "[]",
  );
  const entries = [...layout.matchAll(/\((\d+), \{[^}]*'label': <'([^']*)'>/g)].map((m) => ({
    id: m[1] ?? "",
    label: m[2],
  }));
  return { layout, entries };
}

export async function busNames(desktop: Desktop): Promise<string> {
  return gdbusCall(
    desktop,
    "org.freedesktop.DBus",
    "/org/freedesktop/DBus",
    "org.freedesktop.DBus.ListNames",
  );
}

const XFCE_PANEL = (
  dark: boolean,
  edge: "top" | "bottom",
) => `<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="${dark}"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=${edge === "top" ? 9 : 10};x=0;y=0"/>
      <property name="length" type="uint" value="20"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
`;

/**
 * xfce4-panel at the centre of the top edge (or the bottom one) holding only the tray plugin.
 * Its settings daemon is started by the bus, which reads XDG_CONFIG_HOME from the desktop's
 * environment (set before the bus started), so the configuration is written there first.
 */
export async function startXfcePanel(
  desktop: Desktop,
  options: { dark: boolean; edge?: "top" | "bottom" },
) {
  const edge = options.edge ?? "top";
  const dir = join(desktop.env.XDG_CONFIG_HOME!, "xfce4/xfconf/xfce-perchannel-xml");
  await mkdir(dir, { recursive: true });
  await writeFile(join(dir, "xfce4-panel.xml"), XFCE_PANEL(options.dark, edge));
  const panel = startHelper(desktop, "xfce4-panel", []);
  await waitFor("xfce4-panel's StatusNotifierWatcher", async () =>
    (await busNames(desktop)).includes("org.kde.StatusNotifierWatcher"),
  );
  await waitFor("the panel's strut", async () => {
    const area = await workArea(desktop);
    return edge === "top" ? area.y > 0 : area.y === 0 && area.height > 0 && area.height < 800;
  });
  return panel;
}

/** The item's icon inside xfce4-panel: within the panel's 1-pixel border, whatever is drawn. */
export async function xfceIcon(desktop: Desktop): Promise<Box | undefined> {
  const bar = await windowOfClass(desktop, "xfce4-panel");
  return drawnBox(desktop, {
    x: bar.x + 1,
    y: bar.y + 1,
    width: bar.width - 2,
    height: bar.height - 2,
  });
}

/**
 * xcompmgr, the compositing manager, once GTK programs see the screen as composited (it owns
 * the screen's compositing-manager selection).
 */
export async function startCompositor(desktop: Desktop) {
  const compositor = startHelper(desktop, "xcompmgr", []);
  const probe = [
    "import gi",
    'gi.require_version("Gdk", "3.0")',
    "from gi.repository import Gdk",
    "print(Gdk.Screen.get_default().is_composited())",
  ].join("\n");
  await waitFor("the compositing manager", async () => {
    if (compositor.process.exitCode !== null) {
      throw new Error(`xcompmgr ended: ${compositor.output()}`);
    }
    return (await desktop.x("/usr/bin/python3", ["-c", probe])).trim() === "True";
  });
  return compositor;
}

/** tint2 along the bottom, 240 px wide and centred, with only its X11 tray. */
export async function startTint2(desktop: Desktop, options: { background: string }) {
  const config = join(desktop.home, "tint2rc");
  await writeFile(
    config,
    `rounded = 0
border_width = 0
background_color = ${options.background} 100
border_color = #000000 0

panel_items = S
panel_position = bottom center horizontal
panel_size = 240 32
panel_margin = 0 0
panel_padding = 4 0 4
panel_background_id = 1
panel_layer = top
strut_policy = follow_size
wm_menu = 0
systray_padding = 4 4 4
systray_background_id = 0
systray_icon_size = 24
systray_monitor = 1
`,
  );
  const panel = startHelper(desktop, "tint2", ["-c", config]);
  await waitFor("tint2's window", async () =>
    (await desktop.x("xdotool", ["search", "--class", "tint2"])).trim(),
  );
  await waitFor("the panel's strut", async () => (await workArea(desktop)).height < 800);
  return panel;
}

export async function workArea(desktop: Desktop): Promise<Box> {
  const text = await desktop.x("xprop", ["-root", "_NET_WORKAREA"]);
  const [x = 0, y = 0, width = 0, height = 0] = (/= (.*)/.exec(text)?.[1] ?? "")
    .split(",")
    .map(Number);
  return { x, y, width, height };
}

export interface Geometry extends Box {
  mapped: boolean;
  overrideRedirect: boolean;
}

export async function geometry(desktop: Desktop, id: string): Promise<Geometry> {
  const info = await desktop.x("xwininfo", ["-id", id]);
  const num = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return {
    x: num("Absolute upper-left X"),
    y: num("Absolute upper-left Y"),
    width: num("Width"),
    height: num("Height"),
    mapped: /Map State:\s+IsViewable/.test(info),
    overrideRedirect: /Override Redirect State:\s+yes/.test(info),
  };
}

/** Mapped override-redirect top-level windows (menus, tooltips), by id. */
export async function popups(desktop: Desktop): Promise<Map<string, Geometry>> {
  const tree = await desktop.x("xwininfo", ["-root", "-children"]);
  const found = new Map<string, Geometry>();
  for (const [, id = ""] of tree.matchAll(/^\s+(0x[0-9a-f]+) /gm)) {
    try {
      const g = await geometry(desktop, id);
      if (g.mapped && g.overrideRedirect && g.width > 1) found.set(id, g);
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

/** The window a panel runs under (first match of its class). */
export async function windowOfClass(desktop: Desktop, className: string): Promise<Geometry> {
  const ids = (await desktop.x("xdotool", ["search", "--onlyvisible", "--class", className]))
    .split(/\s+/)
    .filter(Boolean);
  const all = await Promise.all(ids.map((id) => geometry(desktop, id)));
  const largest = all.sort((a, b) => b.width * b.height - a.width * a.height)[0];
  if (!largest) throw new Error(`no window of class ${className}`);
  return largest;
}

/** Box of whatever differs from the background inside `area` of a root screenshot. */
export async function drawnBox(desktop: Desktop, area: Box): Promise<Box | undefined> {
  const crop = `${area.width}x${area.height}+${area.x}+${area.y}`;
  const text = await desktop.x("bash", [
    "-c",
    `import -window root png:- | convert png:- -crop ${crop} +repage -fuzz 15% -format "%@" info:`,
  ]);
  const m = /^(\d+)x(\d+)\+(\d+)\+(\d+)/.exec(text.trim());
  if (!m) return undefined;
  const [width = 0, height = 0, x = 0, y = 0] = m.slice(1).map(Number);
  if (width === 0 || (width === area.width && height === area.height)) return undefined;
  return { x: area.x + x, y: area.y + y, width, height };
}

/** Darkest and lightest grey (0..1) in `area` of the screen. */
export async function greyRange(desktop: Desktop, area: Box) {
  const crop = `${area.width}x${area.height}+${area.x}+${area.y}`;
  const text = await desktop.x("bash", [
    "-c",
    `import -window root png:- | convert png:- -crop ${crop} +repage -colorspace gray -format "%[fx:minima.r] %[fx:maxima.r]" info:`,
  ]);
  const [min, max] = text.trim().split(" ").map(Number);
  return { min, max };
}

export const centre = (b: Box) => ({ x: b.x + b.width / 2, y: b.y + b.height / 2 });

/** The icon window the X11 tray embedded: the program's only small window. */
export async function xembedIcon(desktop: Desktop, app: RunningApp) {
  for (const w of await windowsOf(desktop, app.pid)) {
    if (w.mapped && !w.role && w.width <= 64 && w.height <= 64 && w.width > 1) {
      return geometry(desktop, w.id);
    }
  }
  return undefined;
}

/** Where the popup window is, and whether it is mapped. */
export async function popupWindow(desktop: Desktop, app: RunningApp) {
  const w = await windowByRole(desktop, app.pid, "popup");
  if (!w) throw new Error("no popup window");
  return geometry(desktop, w.id);
}

/** Moves the pointer to `at` and clicks there, as a user would. */
export async function click(desktop: Desktop, at: { x: number; y: number }, button: 1 | 3) {
  await desktop.x("xdotool", [
    "mousemove",
    String(Math.round(at.x)),
    String(Math.round(at.y)),
    "click",
    String(button),
  ]);
}

/** Seeds one task for today, "Panel test", in the main page; it reloads to read it. */
export async function seedTask(app: RunningApp) {
  await app.driver!.execute(`
    const d = new Date();
    const date = [d.getFullYear(), String(d.getMonth() + 1).padStart(2, "0"),
                  String(d.getDate()).padStart(2, "0")].join("-");
    localStorage.setItem("norva-tasks", JSON.stringify([{ id: "panel-test", name: "Panel test",
      date, completed: false, totalFocusTime: 0, isRunning: false, startedAt: null,
      focusIntervals: [] }]));
    setTimeout(() => location.reload(), 0);`);
}

/** Presses the Play or Pause button of the seeded task in the main page. */
export async function pressTimer(app: RunningApp, label: "Play" | "Pause") {
  await waitFor(`the ${label} button`, () =>
    app.driver!.execute<boolean>(
      `const b = document.querySelector('[aria-label="${label} timer for Panel test"]');
       if (b) b.click();
       return !!b;`,
    ),
  );
}

/** Right-clicks the icon and returns the menu window that opens. */
export async function openMenu(desktop: Desktop, icon: Box) {
  const before = await popups(desktop);
  await click(desktop, centre(icon), 3);
  return waitFor("the menu", async () => {
    const now = [...(await popups(desktop))].filter(
      ([id, g]) => !before.has(id) || before.get(id)!.y !== g.y,
    );
    return now.length > 0 && now.map(([, g]) => g).sort((a, b) => b.height - a.height)[0];
  });
}
