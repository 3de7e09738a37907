// The setting keys extensions declare in their manifests' `contributes.configuration` (one block or a list).

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** The configuration blocks of a manifest, each an object. */
export function configurationBlocks(manifest: unknown): Record<string, unknown>[] {
  const contributes = isObject(manifest) ? manifest.contributes : undefined;
  const declared = isObject(contributes) ? contributes.configuration : undefined;
  return (Array.isArray(declared) ? declared : [declared]).filter(isObject);
}

export function contributedSettingKeys(manifests: readonly unknown[]): Set<string> {
  const keys = new Set<string>();
  for (const manifest of manifests) {
    for (const block of configurationBlocks(manifest)) if (isObject(block.properties)) for (const key of Object.keys(block.properties)) keys.add(key);
  }
  return keys;
}
