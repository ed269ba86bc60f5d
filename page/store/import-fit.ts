import type { Task } from "./task";
import { TASKS_KEY, serializeTasks } from "./persistence";
import { measureUse } from "./storage-use";

/** Whether a list would fit in local storage in place of the stored one. */
export interface StorageFit {
  fits: boolean;
  /** The share of the quota storage would then use, as a whole percentage rounded up. */
  percent: number;
}

/**
 * Whether `list`, saved in place of the stored list, fits in `quotaChars` beside everything else
 * `storage` holds, counted as the store counts its use (keys and values, in characters). Storage
 * that cannot be read counts as empty: the save itself then says why it failed.
 */
export function storageFit(
  list: readonly Task[],
  storage: Storage | null,
  quotaChars: number,
): StorageFit {
  const others = storage === null ? 0 : (measureUse(storage, TASKS_KEY) ?? 0);
  const used = others + TASKS_KEY.length + serializeTasks(list).length;
  return { fits: used <= quotaChars, percent: Math.ceil((used * 100) / quotaChars) };
}
