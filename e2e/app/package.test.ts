// The Debian package as a user gets it: built by CPack from the build folder, unpacked into
// a scratch root (as dpkg would install it, without touching the machine), then checked the
// way a desktop finds it: the entry validates, the icon resolves by name, the program runs.
import { execFile } from "node:child_process";
import { mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BUILD_DIR, desktopForFile, waitFor, windowByRole } from "./harness";

const run = promisify(execFile);
const { desktop, launch } = desktopForFile();

let scratch: string;
let deb: string;
let root: string;

beforeAll(async () => {
  scratch = await mkdtemp(join(tmpdir(), "norva-package-"));
  // The top of the build folder holds CPack's configuration.
  await run("cpack", ["-G", "DEB", "-B", join(scratch, "out")], {
    cwd: resolve(BUILD_DIR, ".."),
  });
  const built = (await readdir(join(scratch, "out"))).filter((f) => f.endsWith(".deb"));
  expect(built).toHaveLength(1);
  deb = join(scratch, "out", built[0]!);
  root = join(scratch, "root");
  await run("dpkg", ["-x", deb, root]);
}, 300_000);

afterAll(async () => {
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

/** The scratch root's data folder first, then the system's, where hicolor's index lives. */
const dataDirs = () => `${join(root, "usr/share")}:/usr/share`;

describe("the Debian package", () => {
  it("depends on the libraries the program links, as dpkg-shlibdeps found them", async () => {
    const { stdout } = await run("dpkg-deb", ["-f", deb, "Package", "Version", "Depends"]);
    expect(stdout).toMatch(/^Package: norva$/m);
    expect(stdout).toMatch(/^Version: 0\.1\.0$/m);
    const depends = /^Depends: (.*)$/m.exec(stdout)?.[1] ?? "";
    for (const library of ["libgtk-3-0", "libwebkit2gtk-4.1-0", "libspng0", "libbrotli1"]) {
      expect(depends).toContain(library);
    }
  });

  it("installs a desktop entry and metainfo that validate", async () => {
    const entry = join(root, "usr/share/applications/dev.norva.Norva.desktop");
    // Both tools exit non-zero on an error; desktop-file-validate prints hints as well.
    const validated = await run("desktop-file-validate", [entry]);
    expect(validated.stdout.trim()).toBe("");
    await run("appstreamcli", [
      "validate",
      "--no-net",
      join(root, "usr/share/metainfo/dev.norva.Norva.metainfo.xml"),
    ]);
  });

  it("has its icon found by name through the icon theme", async () => {
    const lookup = `
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
for size in (32, 48, 128, 256):
    info = Gtk.IconTheme.get_default().lookup_icon("dev.norva.Norva", size, 0)
    print(info.get_filename() if info else "")
`;
    const { stdout } = await run("/usr/bin/python3", ["-c", lookup], {
      env: { ...desktop.env, XDG_DATA_DIRS: dataDirs() },
    });
    const found = stdout.trim().split("\n");
    expect(found).toHaveLength(4);
    for (const file of found) {
      expect(file.startsWith(join(root, "usr/share/icons/hicolor/"))).toBe(true);
    }
  });

  it("starts the installed program", async () => {
    const executable = join(root, "usr/bin/norva");
    const app = await launch({ executable, env: { XDG_DATA_DIRS: dataDirs() } });
    const main = await waitFor("main to be mapped", async () => {
      const w = await windowByRole(desktop, app.pid, "main");
      return w?.mapped && w;
    });
    expect(main).toMatchObject({ name: "Norva", width: 800, height: 600 });
  });
});
