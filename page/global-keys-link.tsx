import { useEffect } from "react";
import { hasHost, setGlobalKeys } from "./host-commands";
import { hostKeys, setGlobalKeysReport } from "./store/global-keys";
import { useSettings } from "./store/settings";

/**
 * Tells the host the global keys as Settings holds them, at start and after each change, and
 * keeps its answer for Settings to show. Draws nothing.
 */
export function GlobalKeysLink(): null {
  const { globalKeys } = useSettings();
  const { toggle, popup } = hostKeys(globalKeys);
  useEffect(() => {
    if (!hasHost()) return;
    let live = true;
    setGlobalKeys({ toggle, popup }).then(
      (answer) => live && setGlobalKeysReport({ answer }),
      (failure: unknown) =>
        live && setGlobalKeysReport({ failure: String((failure as Error).message ?? failure) }),
    );
    return () => {
      live = false;
    };
  }, [toggle, popup]);
  return null;
}
