// Extension state kept as one JSON file per extension, written whole through a temporary file so a
// crash never leaves half a file.
import * as fs from "node:fs";
import * as path from "node:path";

export class FileMemento {
  private values: Record<string, unknown>;
  private writing: Promise<void> = Promise.resolve();

  constructor(private readonly file: string) {
    this.values = FileMemento.read(file);
  }

  private static read(file: string): Record<string, unknown> {
    try {
      const parsed = JSON.parse(fs.readFileSync(file, "utf8"));
      return parsed && typeof parsed === "object" && !Array.isArray(parsed) ? parsed : {};
    } catch {
      return {};
    }
  }

  keys(): readonly string[] {
    return Object.keys(this.values);
  }

  get<T>(key: string, defaultValue?: T): T | undefined {
    return key in this.values ? structuredClone(this.values[key] as T) : defaultValue;
  }

  update(key: string, value: unknown): Promise<void> {
    if (value === undefined) delete this.values[key];
    else this.values[key] = JSON.parse(JSON.stringify(value));
    const text = JSON.stringify(this.values);
    // One failed write (a full disk) must not fail every later one.
    this.writing = this.writing.catch(() => undefined).then(async () => {
      await fs.promises.mkdir(path.dirname(this.file), { recursive: true, mode: 0o700 });
      const temporary = `${this.file}.${process.pid}.tmp`;
      await fs.promises.writeFile(temporary, text, { mode: 0o600 });
      await fs.promises.rename(temporary, this.file);
    });
    return this.writing;
  }

  setKeysForSync(): void {}
}
