/** Whether an event came from the user's input through the window, not from a script on the page. */
export const fromUser = (event: Event): boolean => event.isTrusted;
