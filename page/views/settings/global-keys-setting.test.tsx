import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { GlobalKeysLink } from "../../global-keys-link";
import type { GlobalKeysAnswer } from "../../host-commands";
import { setGlobalKeysReport } from "../../store/global-keys";
import { DEFAULT_SETTINGS, readSettings, updateSettings } from "../../store/settings";
import { GlobalKeysSetting } from "./global-keys-setting";

let sent: unknown[];
let answer: (keys: { toggle: string | null; popup: string | null }) => GlobalKeysAnswer;

const grabbed = (key: string | null) =>
  ({ state: key === null ? "off" : "grabbed", message: "" }) as const;

/** The setting and the main window's link to the host, with a stand-in host. */
function renderKeys() {
  window.webkit = {
    messageHandlers: {
      norva: {
        postMessage: (message) => {
          if (message.command !== "set_global_keys") return Promise.resolve(null);
          sent.push(message.args);
          return Promise.resolve(
            answer(message.args as { toggle: string | null; popup: string | null }),
          );
        },
      },
    },
  };
  return render(
    <>
      <GlobalKeysLink />
      <GlobalKeysSetting />
    </>,
  );
}

const row = (id: string) => document.querySelector(`[data-slot=global-key-${id}]`)!;

describe("global keys setting", () => {
  beforeEach(() => {
    localStorage.clear();
    updateSettings(DEFAULT_SETTINGS);
    setGlobalKeysReport(null);
    sent = [];
    answer = (keys) => ({
      available: true,
      toggle: grabbed(keys.toggle),
      popup: grabbed(keys.popup),
    });
  });
  afterEach(() => {
    delete window.webkit;
  });

  it("is off until turned on; then the key is stored, told to the host, and a taken key said", async () => {
    answer = (keys) => ({
      available: true,
      toggle: grabbed(keys.toggle),
      popup: keys.popup
        ? { state: "taken", message: "That key is taken by another program." }
        : grabbed(null),
    });
    renderKeys();
    await waitFor(() => expect(sent).toEqual([{ toggle: null, popup: null }]));
    await waitFor(() => expect(row("toggle").getAttribute("data-grab")).toBe("off"));

    await userEvent.click(screen.getByRole("switch", { name: "Start or pause the timer" }));
    await waitFor(() => expect(row("toggle").getAttribute("data-grab")).toBe("grabbed"));
    expect(sent.at(-1)).toEqual({ toggle: "<Super><Alt>t", popup: null });
    expect(readSettings().globalKeys.toggle).toEqual({
      on: true,
      accelerator: "<Super><Alt>t",
    });

    await userEvent.click(screen.getByRole("switch", { name: "Show the popup" }));
    expect(await screen.findByText("That key is taken by another program.")).toBeTruthy();
    expect(sent.at(-1)).toEqual({ toggle: "<Super><Alt>t", popup: "<Super><Alt>p" });
  });

  it("takes a key written as GTK writes one, and refuses other writing before the host hears it", async () => {
    updateSettings({
      globalKeys: {
        ...DEFAULT_SETTINGS.globalKeys,
        toggle: { on: true, accelerator: "<Super><Alt>t" },
      },
    });
    renderKeys();
    await waitFor(() => expect(sent).toHaveLength(1));
    const field = screen.getAllByLabelText("Key")[0]!;
    await userEvent.clear(field);
    await userEvent.type(field, "Ctrl+Alt+K{Enter}");
    expect(await screen.findByText(/Write the key as modifiers in angle brackets/)).toBeTruthy();
    expect(sent).toHaveLength(1);

    await userEvent.clear(field);
    await userEvent.type(field, "<Control><Alt>k{Enter}");
    await waitFor(() => expect(sent.at(-1)).toEqual({ toggle: "<Control><Alt>k", popup: null }));
    expect(screen.queryByText(/Write the key as modifiers/)).toBeNull();
  });

  it("where no program may take keys, points to the desktop's own shortcuts", async () => {
    answer = () => ({ available: false, toggle: grabbed(null), popup: grabbed(null) });
    renderKeys();
    expect(await screen.findByText(/does not let programs take keys/)).toBeTruthy();
    expect(screen.getByText("norva toggle")).toBeTruthy();
    expect(screen.queryByRole("switch", { name: "Start or pause the timer" })).toBeNull();
  });
});
