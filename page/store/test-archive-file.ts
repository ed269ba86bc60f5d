import type { ArchiveFile } from "./archive-store";

/** An archive file in memory that can be made to fail. */
export interface MemoryFile extends ArchiveFile {
  text: string | null;
  failWrite: boolean;
  writes: number;
}

export function memoryFile(initial: string | null = null): MemoryFile {
  const file: MemoryFile = {
    text: initial,
    failWrite: false,
    writes: 0,
    read: () => Promise.resolve(file.text),
    write: (text: string) => {
      file.writes++;
      if (file.failWrite) return Promise.reject(new Error("No space left on device"));
      file.text = text;
      return Promise.resolve();
    },
  };
  return file;
}
