/** The WebKit script message handler the native host registers as "norva", with a reply. */
interface NorvaMessageHandler {
  postMessage(message: { command: string; args: Record<string, unknown> }): unknown;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { norva?: NorvaMessageHandler } };
  }
}

/**
 * Sends a named command with named arguments to the native host and settles with its answer.
 * Rejects when no host is present (a plain browser, unit tests) or the host reports an error;
 * callers that only notify the host swallow the rejection.
 */
export function invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  try {
    const handler =
      typeof window === "undefined" ? undefined : window.webkit?.messageHandlers?.norva;
    if (handler === undefined) {
      return Promise.reject(new Error(`No native host to run "${command}"`));
    }
    // A handler without reply support answers undefined; Promise.resolve covers both forms.
    return Promise.resolve(handler.postMessage({ command, args }));
  } catch (error) {
    return Promise.reject(error instanceof Error ? error : new Error(String(error)));
  }
}
