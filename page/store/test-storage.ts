/**
 * An in-memory Storage for tests. Writes can be made to fail as a full quota does, either by
 * rule (`failWrites`) or by size (`quotaChars`, keys and values counted together as WebKit does).
 */
export class MemoryStorage implements Storage {
  readonly items = new Map<string, string>();
  failWrites: (key: string) => boolean = () => false;
  quotaChars = Infinity;
  get length() {
    return this.items.size;
  }
  clear() {
    this.items.clear();
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  key(index: number) {
    return [...this.items.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  setItem(key: string, value: string) {
    let used = key.length + value.length;
    for (const [k, v] of this.items) if (k !== key) used += k.length + v.length;
    if (this.failWrites(key) || used > this.quotaChars) {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    }
    this.items.set(key, value);
  }
}
