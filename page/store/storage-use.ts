/**
 * How full the page's local storage is. The engine does not report its quota, so it is known
 * from measurement: WebKitGTK accepts at most 5 Mi characters per origin (keys and values
 * counted together, whatever the characters are; found by growing one value until setItem
 * threw), and Chromium the same. Where an engine refuses a write earlier, the use at that
 * refusal becomes the quota (`learnQuota`).
 */
export const MEASURED_QUOTA_CHARS = 5 * 1024 * 1024;

/** The share of the quota at which the page warns that the list is near its limit. */
export const NEAR_LIMIT_SHARE = 0.8;

export interface StorageUse {
  usedChars: number;
  quotaChars: number;
}

/**
 * Characters held by the keys and values of `storage` other than `skipKey` (whose size the
 * caller knows without reading it back); null when storage cannot be read.
 */
export function measureUse(storage: Storage, skipKey?: string): number | null {
  try {
    let used = 0;
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (key === null || key === skipKey) continue;
      used += key.length + (storage.getItem(key)?.length ?? 0);
    }
    return used;
  } catch {
    return null;
  }
}

/** The quota after a write of `attemptedChars` in all was refused for lack of room. */
export function learnQuota(quotaChars: number, attemptedChars: number): number {
  return Math.max(1, Math.min(quotaChars, attemptedChars));
}

export function isNearLimit(use: StorageUse): boolean {
  return use.usedChars >= NEAR_LIMIT_SHARE * use.quotaChars;
}

/** The used share as a whole percentage, for the warning. */
export function usedPercent(use: StorageUse): number {
  return Math.min(100, Math.floor((use.usedChars / use.quotaChars) * 100));
}
