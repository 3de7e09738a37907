// Going to a session is the terminal's own business; the agent views reach it here.
export { revealAgent, revealSession, sessionPaneId, sessionTitle } from "../terminal/revealSession";
