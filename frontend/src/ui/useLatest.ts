import { useRef } from "react";

/** A box holding the value of the latest render, for handlers that read it after an await. */
export function useLatest<T>(value: T): { readonly current: T } {
  const box = useRef(value);
  box.current = value;
  return box;
}
