/**
 * `install` wrapped so that only its first call runs: features install their commands, panes and
 * listeners once per page however many times the shell asks.
 */
export function once<Args extends unknown[]>(install: (...args: Args) => void): (...args: Args) => void {
  let done = false;
  return (...args: Args) => {
    if (done) return;
    done = true;
    install(...args);
  };
}
