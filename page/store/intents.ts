import type { Intent } from "./sync/journal";

/**
 * Where the store tells what the user did, as intents, once its own list has taken the change:
 * sync records them for the other devices. Nothing listens while sync is off.
 */
let sink: ((intent: Intent) => void) | null = null;

export function setIntentSink(next: ((intent: Intent) => void) | null): void {
  sink = next;
}

export function recordIntent(intent: Intent): void {
  sink?.(intent);
}
