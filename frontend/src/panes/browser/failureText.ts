// What a pane whose page cannot be shown says instead, pointing at the way out of the pane.

const WAY_OUT = ". The external-browser button opens the page in your own browser.";

/** The failure as a sentence that leads to the external-browser hint. */
export function browserFailureText(message: string): string {
  const text = message.trim().replace(/\.$/, "");
  return text.charAt(0).toUpperCase() + text.slice(1) + WAY_OUT;
}
